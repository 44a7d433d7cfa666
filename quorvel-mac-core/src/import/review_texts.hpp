// Sentences of the review operations, shown to the user as they are.
#pragma once

#include <string_view>

namespace quorvel_mac_core::review::texts {

inline constexpr std::string_view session_gone = "这次审核已经结束，请重新打开";
inline constexpr std::string_view bad_mode = "导入方式只能是合并或替换全部";
inline constexpr std::string_view bad_resolution = "处理方式只能是添加、跳过、覆盖或保留两者";
inline constexpr std::string_view nothing_to_add = "没有要添加的命令";
inline constexpr std::string_view unknown_source = "这种来源将在后续版本支持";
inline constexpr std::string_view cloud_source = "从云端恢复请在账户中心进行";
inline constexpr std::string_view no_paths = "没有要添加的项目";
inline constexpr std::string_view preview_timed_out = "读取导入文件超时，请稍后重试";
// Reads as "item {1} of {0}", so both values have to be filled, in that order, before the sentence
// is shown.
inline constexpr std::string_view import_origin = "{0} 第 {1} 项";
inline constexpr std::string_view macdb_backup_failed = "无法先备份数据，没有添加命令。请检查磁盘空间后重试";
// A partial success, unlike the backup failure above: the commands are already stored and only
// bindings are missing, so the text sends the user to edit them, not to import again.
inline constexpr std::string_view bindings_not_saved =
    "命令已添加，但部分应用的关联没能保存，可以在命令管理器中再编辑一次";

}  // namespace quorvel_mac_core::review::texts
