/*
 * Holds the wording that the list readers attach to rows or return in place of a list: format
 * labels, errors, warnings and source notes. Texts with numbered places such as {0} go through
 * fill, re-exported at the end so that callers reach it beside the texts. The places are matched
 * by argument position, so renumbering a sentence means changing its call too.
 */
#pragma once
// Sentences of the legacy list readers, shown to the user as they are.

#include <string_view>

#include "quorvel_core/fill.hpp"

namespace quorvel_runtime::legacy::texts {

inline constexpr std::string_view label_utf8 = "UTF-8";
// Given to a list that failed the strict UTF-8 check and was then decoded by the fallback.
inline constexpr std::string_view label_gbk = "Windows 简体中文代码页（GBK/CP936）";
inline constexpr std::string_view label_altrun = "ALTRun ShortCutList";
inline constexpr std::string_view label_almrun = "ALMRun INI /cmds";

inline constexpr std::string_view undecodable =
    "文件既不是严格 UTF-8，也不能完整按 Windows 简体中文代码页解码；原文件保留";
inline constexpr std::string_view unsupported_extension = "旧格式只支持 ALTRun ShortCutList.txt 或 ALMRun .ini";
inline constexpr std::string_view almrun_old_layout =
    "检测到 ALMRun 旧 /Command 布局；首批仅支持 /cmds/数字ID，请先用副本转换或保留待后续版本";
inline constexpr std::string_view almrun_no_groups = "没有找到 ALMRun /cmds/数字ID 静态命令分组";
// The limit is spelled out here and not taken from max_rows, so the two must be changed together.
inline constexpr std::string_view too_many_rows = "旧格式命令数量超过 50000 条";

inline constexpr std::string_view altrun_old_unreadable = "不能识别此 ALTRun 旧格式行";
inline constexpr std::string_view altrun_new_incomplete = "ALTRun 新格式字段不完整或频率无效";
inline constexpr std::string_view altrun_dynamic_type =
    "ALTRun 动态参数类型 {0} 不能无损迁移；请在源文件中改为静态命令";
inline constexpr std::string_view altrun_markers = "命令含 ALTRun 参数/剪贴板/窗口替换标记，拒绝猜测执行语义";
inline constexpr std::string_view static_type = "静态";
// Takes the line number, the parameter type and the command, in that order.
inline constexpr std::string_view altrun_note = "来源：ALTRun 第 {0} 行 · 参数类型：{1} · 原命令：{2}";

inline constexpr std::string_view almrun_duplicate_key = "分组内存在重复键：{0}";
inline constexpr std::string_view almrun_not_key_value = "第 {0} 行不是 key=value";
inline constexpr std::string_view almrun_lua = "ALMRun Lua 命令不会执行或迁移，请改为明确的静态目标与参数";
inline constexpr std::string_view almrun_dynamic = "命令含动态或环境变量替换标记，拒绝猜测执行语义";
// Takes the section header, its first line, the hotkey and the command. The line is where the
// section first appeared, even if it continues later.
inline constexpr std::string_view almrun_note = "来源：ALMRun [{0}]（约第 {1} 行） · 原热键：{2} · 原命令：{3}";
inline constexpr std::string_view almrun_no_hotkey = "无";

// Has no blanks, so error rows do not need fix_alias.
inline constexpr std::string_view error_row_alias = "line-{0}";
inline constexpr std::string_view error_row_title = "第 {0} 行";
inline constexpr std::string_view error_row_note = "原文：{0}";
inline constexpr std::string_view alias_fixed = "别名「{0}」含空格，已改为「{1}」";
inline constexpr std::string_view notes_joined = "{0}；{1}";

inline constexpr std::string_view unclosed_quote = "命令含未闭合引号，无法安全拆分目标与参数";
inline constexpr std::string_view empty_command = "静态命令为空";
inline constexpr std::string_view unsplittable = "无法拆分静态目标与参数";
inline constexpr std::string_view guessed_target =
    "原命令含空格且未加引号，本机未找到目标，已按扩展名推断目标为「{0}」、其余为参数；请核对";

using quorvel_core::fill;

}  // namespace quorvel_runtime::legacy::texts
