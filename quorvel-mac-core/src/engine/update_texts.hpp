// User-visible sentences of the update check.
#pragma once

#include <string_view>

namespace quorvel_mac_core::update::texts {

inline constexpr std::string_view kBadChannel = "不支持的更新通道（仅支持 stable 或 beta）";
inline constexpr std::string_view kNetwork = "暂时无法连接更新服务器，请检查网络后稍后重试";
inline constexpr std::string_view kBadResponse = "更新检查响应格式无效，请稍后重试";
inline constexpr std::string_view kBadStatus = "更新检查状态无效，已拒绝加载";
inline constexpr std::string_view kBadDownload = "更新下载地址必须以 https:// 开头";
inline constexpr std::string_view kBadNotes = "更新说明链接必须以 https:// 开头";
inline constexpr std::string_view kBadMirror = "更新镜像地址必须以 https:// 开头";
inline constexpr std::string_view kEncodeFailed = "编码更新检查结果失败";

}  // namespace quorvel_mac_core::update::texts
