// User-visible sentences of engine start-up.
#pragma once

#include <string_view>

namespace quorvel_mac_core::engine::texts {

// mac.db could not be read and was replaced by its newest sound dated copy, or, without one, by an empty file
// (which loses the commands' applications, the habits and the hidden items); quorvel.db is another file.
inline constexpr std::string_view kMacDbRestored =
    "使用数据文件（mac.db）损坏，已从最近一份完好的备份恢复，备份之后的改动可能丢失；命令库不受影响，原文件已保留";
inline constexpr std::string_view kMacDbReplaced =
    "使用数据文件（mac."
    "db）损坏且没有完好的备份，已新建：命令绑定的应用、输入习惯和隐藏的项目已清空；命令库中的命令不受影响，原文件已保"
    "留";
inline constexpr std::string_view kLibraryUnavailable = "命令库无法打开，请在恢复窗口中选择备份恢复";
// backups/ cannot take copies: the engine still starts and saves, each save then says its copy failed.
inline constexpr std::string_view kBackupsUnusable =
    "备份文件夹（backups）无法使用：修改仍会保存，但不会留下备份；请检查数据文件夹中的 backups";
inline constexpr std::string_view kSystemItemsUnavailable =
    "内置系统项读取失败，系统设置等条目暂时搜不到。重新安装 Quorvel 可以修复";

}  // namespace quorvel_mac_core::engine::texts
