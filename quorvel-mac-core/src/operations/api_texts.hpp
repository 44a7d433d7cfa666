// User-visible sentences of the operation layer.
#pragma once

#include <string_view>

namespace quorvel_mac_core::api::texts {

// The spaces at the ends of these three pieces are part of the sentence: missing_param("key")
// gives 缺少参数 key, and malformed_param("key") gives 参数 key 格式不正确.
inline constexpr std::string_view kMissingParam = "缺少参数 ";
inline constexpr std::string_view kParamPrefix = "参数 ";
inline constexpr std::string_view kParamMalformed = " 格式不正确";
// The sentence of gone(), shared by lookups of different item kinds, so it must not name one.
inline constexpr std::string_view kGone = "这个条目已不存在，请重新搜索";
inline constexpr std::string_view kUnsupported = "当前版本不支持这个操作";
inline constexpr std::string_view kNoLibrary = "命令库无法打开，请在恢复窗口中选择备份恢复";
inline constexpr std::string_view kExportNamesTaken = "导出目录名已被占用";
inline constexpr std::string_view kNoCloud = "这个版本不含云端组件";
inline constexpr std::string_view kExiting = "Quorvel 正在退出";

}  // namespace quorvel_mac_core::api::texts
