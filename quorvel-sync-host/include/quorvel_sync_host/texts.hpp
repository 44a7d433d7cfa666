#pragma once
// Texts the engine's side of the helper connection shows or stores.

#include <string_view>

namespace quorvel_sync_host::texts {

inline constexpr std::string_view exiting = "Quorvel 正在退出";
inline constexpr std::string_view restarts_paused = "同步组件多次意外退出，已暂停自动重启；请稍后在账户中心重试";
inline constexpr std::string_view helper_missing = "同步组件缺失，请重新安装 Quorvel";
inline constexpr std::string_view spawn_failed = "无法启动同步组件，请重新安装 Quorvel";
inline constexpr std::string_view reader_failed = "无法启动同步组件";
inline constexpr std::string_view version_mismatch = "同步组件版本不匹配，请重新安装";
inline constexpr std::string_view helper_exited = "同步组件意外退出，稍后会自动重试";

// User texts of the error codes the user can act on.
inline constexpr std::string_view locked = "需要输入加密密码才能继续同步。";
inline constexpr std::string_view network = "暂时连不上同步服务，稍后会自动重试。";
inline constexpr std::string_view unauthorized = "登录已失效，请重新登录。";
inline constexpr std::string_view quota_exceeded = "云端空间已满。";
inline constexpr std::string_view device_limit_reached = "设备数量已达上限，请先在设备列表里移除不用的设备。";

inline constexpr std::string_view writer_gone = "命令库写入线程已退出";

}  // namespace quorvel_sync_host::texts
