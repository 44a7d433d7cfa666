#pragma once
// Texts of the sync host.

#include <string_view>

namespace quorvel_mac_core::sync_host::texts {

inline constexpr std::string_view no_install_id = "命令库缺少安装标识，请重启 Quorvel 后重试";
inline constexpr std::string_view runner_not_started = "无法启动同步，请重启 Quorvel 后重试";

}  // namespace quorvel_mac_core::sync_host::texts
