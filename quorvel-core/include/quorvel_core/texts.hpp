/*
 * Holds the Chinese refusals that command.cpp's checks return as their error, picked by name and
 * copied into a string there. The limits inside the sentences are typed by hand, so a changed
 * constant in command.cpp needs its sentence changed too.
 */
#pragma once
// The command rules' own sentences, shown to the user as they are.

#include <string_view>

namespace quorvel_core::texts {

inline constexpr std::string_view too_many_extra_aliases = "最多 16 个附加别名";
inline constexpr std::string_view alias_empty_or_blank = "别名不能为空，也不能含空格或控制字符";
inline constexpr std::string_view alias_too_long = "别名最长 128 个字符";
inline constexpr std::string_view alias_duplicate = "主别名与附加别名不能重复（含规范化后的重复）";
inline constexpr std::string_view category_invalid = "分类最长 64 个字符，不能含控制字符";
inline constexpr std::string_view target_empty_or_nul = "目标不能为空或含 NUL 字符";
inline constexpr std::string_view field_too_long_or_nul = "命令字段过长或参数含 NUL";
inline constexpr std::string_view working_dir_invalid = "工作目录过长或含 NUL";
inline constexpr std::string_view too_many_args = "参数过多或总长度超过 32000 字节";
inline constexpr std::string_view env_name_duplicate = "环境变量名称重复（Windows不区分大小写）";
// Also answers more than 128 entries, not only a bad name or value.
inline constexpr std::string_view env_invalid = "环境变量名称或值无效";
inline constexpr std::string_view open_with_args_or_env = "独立参数和环境变量需要使用“程序及参数”方式";

}  // namespace quorvel_core::texts
