#pragma once
// Every text the sync helper itself writes: answers of its operations and command-line errors. "{}" marks where
// a value goes (quorvel_cloud::texts::fill_text).

#include <string_view>

namespace quorvel_sync_gateway::texts {

// The helper's own version, answered to "hello"; not the transport's user agent.
inline constexpr std::string_view helper_version = "0.5.0-beta.1";

// Command line.
inline constexpr std::string_view unknown_argument = "未知参数：{}";
inline constexpr std::string_view repeated_argument = "参数重复：{}";
inline constexpr std::string_view missing_value = "参数缺少值：{}";
inline constexpr std::string_view missing_data_dir = "缺少参数：--data-dir";
inline constexpr std::string_view invalid_install_id = "安装标识无效";

// Gateway state.
inline constexpr std::string_view not_logged_in = "请先登录 Quorvel 账户";
inline constexpr std::string_view locked = "需要输入加密密码或恢复密钥才能继续";
inline constexpr std::string_view no_install_id = "同步组件缺少安装标识，请重启 Quorvel 后重试";
inline constexpr std::string_view record_not_text = "云端记录内容无法读取";

// Keys.
inline constexpr std::string_view wrong_secret = "加密密码或恢复密钥不正确";

// Devices.
inline constexpr std::string_view unreadable_device_name = "（无法读取的设备名）";
inline constexpr std::string_view device_space_missing = "找不到该设备的云端数据";

// Records.
inline constexpr std::string_view too_many_changes = "一次最多上传 {} 条记录";

// Update check.
inline constexpr std::string_view unsupported_channel = "不支持的更新通道";
inline constexpr std::string_view update_source_invalid = "更新源地址无效";
inline constexpr std::string_view platform_unsupported = "当前平台暂不支持更新检查";
inline constexpr std::string_view manifest_not_published = "暂未发布该通道的更新信息";
inline constexpr std::string_view signature_not_published = "暂未发布该通道的更新签名";
inline constexpr std::string_view platform_not_published = "暂未发布当前平台的更新信息";
inline constexpr std::string_view manifest_http_error = "检查更新失败（HTTP {}），请稍后重试";
inline constexpr std::string_view signature_http_error = "获取更新签名失败（HTTP {}），请稍后重试";
inline constexpr std::string_view manifest_too_large = "更新清单过大，已拒绝加载";
inline constexpr std::string_view signature_too_large = "更新签名过大，已拒绝加载";
inline constexpr std::string_view signature_not_text = "更新签名格式无效";

}  // namespace quorvel_sync_gateway::texts
