#pragma once
// Every fixed user-visible text of the manager and editor models, in one place.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_app::manager::texts {

// Command types
inline constexpr std::string_view kindApp = "应用";
inline constexpr std::string_view kindPath = "文件或文件夹";
inline constexpr std::string_view kindUrl = "网址";
inline constexpr std::string_view kindWebSearch = "网页搜索";
inline constexpr std::string_view kindOpenWith = "用指定应用打开";
inline constexpr std::string_view kindProgram = "程序";
inline constexpr std::string_view kindTerminal = "终端命令";
inline constexpr std::string_view kindShortcut = "快捷指令";

// Terminal choices
inline constexpr std::string_view terminalLabel = "终端";
inline constexpr std::string_view itermLabel = "iTerm";
inline constexpr std::string_view otherTerminalLabel = "其他…";

// Failures
inline constexpr std::string_view notSaved = "没有保存";
inline constexpr std::string_view badFormat = "返回数据格式不正确";
// The engine's answer to an application command with arguments (the arguments of an application are shown with it).
inline constexpr std::string_view appArgsRefused = "独立参数和环境变量需要使用“程序及参数”方式";
// The engine's answer when the command was stored but its binding was not.
inline constexpr std::string_view bindingNotSaved = "命令已保存，但打开方式或终端设置没能保存，请再编辑一次这条命令";

// Confirmations
inline constexpr std::string_view deletedOne = "已删除 1 条命令";
std::string deletedCount(std::int64_t n);        // "已删除 N 条命令"
std::string enabledCount(std::int64_t n);        // "已启用 N 条命令"
std::string disabledCount(std::int64_t n);       // "已停用 N 条命令"
std::string categorisedCount(std::int64_t n);    // "已设置 N 条命令的分类"
std::string exportedCount(std::int64_t n);       // "已导出 N 条命令"
std::string savedAlias(std::string_view alias);  // "已保存“alias”"
std::string workingOn(std::int64_t n);           // "正在处理 N 条命令…"
// A batch sent in parts that failed after some of them: "message（已更改 N 条命令）"
std::string partlyChanged(std::string_view message, std::int64_t n);

}  // namespace quorvel_app::manager::texts
