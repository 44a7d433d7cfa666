/*
 * User-visible messages for the two failures that stop a watcher from starting.
 */
#pragma once

namespace quorvel_mac_core::watch::texts {

inline constexpr const char* cannot_watch = "无法监听应用目录的变化";
inline constexpr const char* cannot_start_thread = "无法启动监听线程";

}  // namespace quorvel_mac_core::watch::texts
