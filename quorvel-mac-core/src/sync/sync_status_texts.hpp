/*
 * Wording for each state the status line can show; the two prefixes are completed by appending an
 * error or an age, and the templates with {} by filling in a whole number.
 */
#pragma once
// Texts of the sync status line.

#include <string_view>

namespace quorvel_mac_core::sync_status::texts {

inline constexpr std::string_view signed_out = "未登录 · 仅本机";
inline constexpr std::string_view not_enabled = "已登录 · 未开通同步";
inline constexpr std::string_view sync_off = "同步已关闭";
inline constexpr std::string_view syncing = "正在同步…";
inline constexpr std::string_view error_prefix = "同步出错：";
inline constexpr std::string_view paused = "同步暂停（需要输入加密密码）";
inline constexpr std::string_view synced_prefix = "已同步 · ";
inline constexpr std::string_view just_now = "刚刚";
inline constexpr std::string_view minutes_ago = "{} 分钟前";
inline constexpr std::string_view hours_ago = "{} 小时前";
inline constexpr std::string_view days_ago = "{} 天前";

}  // namespace quorvel_mac_core::sync_status::texts
