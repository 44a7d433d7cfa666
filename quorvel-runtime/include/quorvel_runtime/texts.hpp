#pragma once
// Every sentence the library service itself shows the user. Messages that come from the store pass through
// unchanged and live with the store.

#include <string_view>

namespace quorvel_runtime::texts {

// Refusals when the request queue is full.
inline constexpr std::string_view save_queue_busy = "保存队列忙，请稍后重试";
inline constexpr std::string_view write_queue_busy = "写入队列忙，请稍后重试";
inline constexpr std::string_view launch_queue_busy = "使用统计队列忙，本次启动不计入排序";
inline constexpr std::string_view export_queue_busy = "导出队列忙，请稍后重试";
inline constexpr std::string_view review_queue_busy = "Quorvel 正在保存上一项，请稍候再试";
inline constexpr std::string_view sync_queue_busy = "写入队列忙，同步稍后重试";

// A library that is intact but cannot be opened because the disk is full or failing; it is not replaced.
inline constexpr std::string_view library_blocked_by_disk =
    "命令库文件完好，只是现在无法打开（磁盘空间不足或读写出错）。请释放磁盘空间后重新启动 Quorvel";

// A zero-byte library file while a backup still holds commands: it is left as it is for the recovery window.
inline constexpr std::string_view empty_library_has_backups =
    "命令库文件是空的，但备份中还有命令；原文件未改动，请从备份恢复";

// A caller that waited the whole reply limit, or whose writer ended without answering.
inline constexpr std::string_view reply_timed_out = "保存超时，请稍后重试";

// Safety copies taken before destructive changes; the backup's own message follows.
inline constexpr std::string_view batch_backup_failed = "批量操作前备份失败，整批保留：";
inline constexpr std::string_view review_backup_failed = "导入前备份失败，当前数据保留：";

// Review and cloud-restore plans.
inline constexpr std::string_view review_selects_nothing = "还没有选中要导入的命令";
inline constexpr std::string_view review_library_changed = "命令清单已变化，请重新检查后导入";

// Exports.
inline constexpr std::string_view export_target_exists = "导出目标已存在，拒绝覆盖";

}  // namespace quorvel_runtime::texts
