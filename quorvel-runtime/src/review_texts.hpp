/*
 * Holds the messages that review sessions put into a row's reason or return as errors; {0} is
 * where quorvel_core::fill puts an alias or a row number.
 */
#pragma once
// Sentences of the review session, shown to the user as they are.

#include <string_view>

namespace quorvel_runtime::review::texts {

inline constexpr std::string_view unparsable_row = "这一行无法解析，请先修改";
// Filled with the main alias of the existing command, which need not be the alias that clashed.
inline constexpr std::string_view clash_with_existing = "和现有命令「{0}」别名相同";
inline constexpr std::string_view clash_with_row = "和本批第 {0} 行别名相同";
inline constexpr std::string_view row_gone = "这一行已不在列表中，请重新选择";
inline constexpr std::string_view row_blocked = "这一行无法添加，请先修改";
inline constexpr std::string_view overwrite_needs_existing = "只有和现有命令重名时才能覆盖";
// Used when the clash is with an existing command; the next sentence, for a clash within the
// batch, does not offer overwriting.
inline constexpr std::string_view add_clashes_existing = "这一行的别名重名，请选择跳过、覆盖现有或保留两者";
inline constexpr std::string_view add_clashes_row = "这一行的别名重名，请选择跳过或保留两者";
inline constexpr std::string_view keep_both_without_clash = "这一行没有重名，请选择添加或跳过";
inline constexpr std::string_view overwritten_twice = "「{0}」被选择覆盖了两次，请只保留一行";
inline constexpr std::string_view no_free_alias = "「{0}」找不到可用的新别名，请手动修改";
inline constexpr std::string_view alias_twice_after = "别名「{0}」导入后会同时属于两条命令，请修改或跳过其中一行";
inline constexpr std::string_view nothing_selected = "还没有选中要导入的命令";
inline constexpr std::string_view replace_all_empty = "替换全部命令时至少要导入一条命令，否则会清空你的命令库";
inline constexpr std::string_view too_many_rows = "review row count exceeds u32";

}  // namespace quorvel_runtime::review::texts
