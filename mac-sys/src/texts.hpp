#pragma once
// Every sentence the platform layer shows the user. "{}" marks where a name goes.

namespace quorvel_mac_sys::texts {

inline constexpr const char* bad_url = "网址格式不正确";
inline constexpr const char* cannot_open = "无法打开“{}”";
inline constexpr const char* cannot_open_with = "无法用“{}”打开“{}”";
// Appended to the sentences above when the program that opens things is not installed.
inline constexpr const char* tool_missing = "：找不到打开工具“{}”";
inline constexpr const char* cannot_run = "无法运行“{}”：权限不足或文件不存在";
inline constexpr const char* cannot_prepare_script = "无法为终端命令准备脚本文件，请检查磁盘空间后重试";
inline constexpr const char* cannot_run_in_terminal = "无法用“{}”运行终端命令";

}  // namespace quorvel_mac_sys::texts
