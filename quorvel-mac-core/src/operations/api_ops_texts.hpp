// User-visible sentences of the engine operations.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_mac_core::api::texts {

inline constexpr std::string_view kCommandGone = "这条命令已不存在";
inline constexpr std::string_view kBindingNotSaved = "命令已保存，但打开方式或终端设置没能保存，请再编辑一次这条命令";
inline constexpr std::string_view kOwnFeature = "Quorvel 自己的功能不能创建命令";
inline constexpr std::string_view kDraftKinds = "只能为应用或系统项创建命令";
inline constexpr std::string_view kDraftNeedsInput = "缺少参数 key 或 query";
// items_hide answers "cmd:" keys with this sentence, which points to the command manager; the next
// one covers other keys that are neither "app:" nor "sys:".
inline constexpr std::string_view kHideCommand = "命令请在命令管理器中停用";
inline constexpr std::string_view kHideKinds = "只能隐藏应用或系统项";
// States that the habits were not cleared, so it fits only a failure that comes before the
// deletion, as in habits_clear.
inline constexpr std::string_view kHabitsBackup = "无法先备份数据，输入习惯没有清除。请检查磁盘空间后重试";
inline constexpr std::string_view kDiagnoseNeedsInput = "请输入应用名称或拖入一个应用";
inline constexpr std::string_view kExportFailed = "导出失败，请检查“下载”文件夹是否可写、磁盘空间是否足够";
inline constexpr std::string_view kExportFolderPrefix = "Quorvel-导出-";

inline std::string hidden_detail(std::string_view title) {
  return "“" + std::string(title) + "”已被隐藏，取消隐藏后就能搜到";
}
// The count goes in as plain digits and the query in quotes: 3 and "Saf" give 找到 3
// 个名称含“Saf”的应用，可以直接搜索.
inline std::string found_detail(std::size_t count, std::string_view query) {
  return "找到 " + std::to_string(count) + " 个名称含“" + std::string(query) + "”的应用，可以直接搜索";
}
inline std::string not_found_detail(std::string_view query) {
  return "应用清单里没有名称含“" + std::string(query) +
         "”的应用。如果刚安装，可以立即重新扫描；也可以把应用拖到这里查看原因";
}

}  // namespace quorvel_mac_core::api::texts
