/*
 * Supplies the wording for the error side of `Result` as compile-time `string_view` constants. A
 * sentence without a gap is copied into a `std::string` where the failure is found; one with a gap
 * goes through `fill` with an SQLite message, a check verdict or an alias as its detail. Filled
 * sentences can nest: `apply_review` puts the finished message of a failed plan into
 * `nothing_written`. A gap added to or removed from a constant therefore has to be matched at the
 * places that return it.
 */
#pragma once
// Every sentence the command library answers with. "{}" marks where the detail goes (see `fill`).

#include <string>
#include <string_view>

#include "quorvel_core/fill.hpp"

namespace quorvel_store::texts {

// Opening and upgrades.
inline constexpr std::string_view upgrade_backup_failed = "升级前备份失败，原数据库保留：{}";
inline constexpr std::string_view newer_schema = "数据库由更新版本创建，拒绝降级写入";
inline constexpr std::string_view alias_upgrade_failed = "别名升级事务失败，原数据保留：{}";
inline constexpr std::string_view old_alias_norm_mismatch = "旧库别名索引不一致，升级未提交；请保留原库和升级前备份";
inline constexpr std::string_view old_alias_conflict = "旧库别名冲突，升级未提交：{}";
inline constexpr std::string_view sync_upgrade_failed = "同步数据升级事务失败，原数据保留：{}";
inline constexpr std::string_view check_failed = "数据库校验失败：{}，保留现场，请恢复备份";
inline constexpr std::string_view disk_full = "磁盘空间不足，命令库没有写入。请释放磁盘空间后重试";
// An ASCII token rather than a sentence, with no gap for `fill` to replace.
inline constexpr std::string_view migration_validation_target = "migration-validation";

// Loading.
inline constexpr std::string_view alias_rows_missing = "命令缺少别名注册记录，请保留原库并恢复备份";
inline constexpr std::string_view alias_rows_inconsistent = "命令别名注册表不一致，请保留原库并恢复备份";
inline constexpr std::string_view orphan_alias_rows = "存在没有所属命令的别名记录，请保留原库";

// Preflight.
inline constexpr std::string_view sidecar_not_regular = "数据库附属文件不是普通文件，拒绝只读预检：{}";
inline constexpr std::string_view sidecar_metadata_failed = "读取数据库附属文件元数据失败，拒绝只读预检：{}";
inline constexpr std::string_view preflight_dir_failed = "创建只读预检副本失败，原数据库保留：{}";
inline constexpr std::string_view preflight_copy_db_failed = "复制主数据库用于预检失败：{}";
inline constexpr std::string_view preflight_copy_sidecar_failed = "复制数据库 sidecar 用于预检失败：{}";
inline constexpr std::string_view preflight_abandon_cleanup_failed = "清理正在变化的预检副本失败：{}";
inline constexpr std::string_view preflight_open_failed = "数据库只读预检失败：{}";
inline constexpr std::string_view preflight_version_failed = "数据库版本读取失败：{}";
inline constexpr std::string_view preflight_check_failed = "数据库只读校验失败：{}";
inline constexpr std::string_view preflight_cleanup_failed = "清理只读预检副本失败：{}";
inline constexpr std::string_view preflight_unstable =
    "数据库附属文件在预检期间持续变化；原库保持不变，请关闭其他数据库程序后重试";

// Backups and snapshots.
inline constexpr std::string_view backup_target_exists = "备份目标已存在，拒绝覆盖";
inline constexpr std::string_view backup_check_failed = "备份校验失败：{}";
// The accepted versions are spelled out in the text, so it has to change together with the range
// `read_snapshot` accepts. Version 0 is outside that range although `open` upgrades it.
inline constexpr std::string_view snapshot_version =
    "仅支持 schema 1/2/3/4/5 的 Quorvel 备份；不修改原备份或降级读取未来版本";
inline constexpr std::string_view snapshot_unreadable = "备份完整性检查失败：{}";
// Names no number because the limit is the caller's `max_commands`.
inline constexpr std::string_view snapshot_too_many = "备份命令数量超过导入上限";

// Writes.
inline constexpr std::string_view bad_identity = "命令标识或修订无效";
inline constexpr std::string_view alias_exists = "别名已存在，请编辑原命令或换一个别名";
inline constexpr std::string_view stale_save = "命令已被修改或删除，请重新加载后编辑";
inline constexpr std::string_view alias_taken = "别名“{}”已被命令占用，整条修改未提交";
inline constexpr std::string_view stale_delete = "命令已被修改或删除，请重新加载后操作";
// Repeats the bounds of `validate_selection` in words; changing the limit there means changing it
// here.
inline constexpr std::string_view selection_size = "请选择 1 至 50000 条命令";
inline constexpr std::string_view selection_invalid = "所选命令标识或修订无效，或含重复命令";
inline constexpr std::string_view stale_delete_batch = "所选命令已修改或删除，整批未删除；请重新选择";
inline constexpr std::string_view stale_enabled_batch = "所选命令已修改或删除，整批未提交；请重新选择";
inline constexpr std::string_view stale_category_batch = "所选命令已修改或删除，分类整批未提交；请重新选择";
// `record_launch` takes an unsigned 64-bit time while SQLite integers are signed, so values above
// 2^63-1 cannot be stored.
inline constexpr std::string_view launch_time_range = "使用时间超出 SQLite 范围";
inline constexpr std::string_view launch_of_deleted = "命令已删除，未记录使用次数";
inline constexpr std::string_view usage_corrupt = "命令使用统计损坏，请保留现场并恢复备份";
// Reaches the user inside `nothing_written`, as "未写入任何更改：替换全部时不能覆盖单条命令".
inline constexpr std::string_view replace_all_with_overwrites = "替换全部时不能覆盖单条命令";
inline constexpr std::string_view library_changed = "命令清单已变化，请重新检查后导入";
// The detail is the alias from the submitted command, which can differ from the alias now stored
// under that id.
inline constexpr std::string_view overwrite_stale = "「{}」刚刚被修改过";
inline constexpr std::string_view nothing_written = "未写入任何更改：{}";

// Sync bookkeeping.
inline constexpr std::string_view cloud_uid_duplicate = "云端记录编号重复：{}";
inline constexpr std::string_view cloud_base_failed = "云端记录绑定失败：{}";

// The sentence with its "{}" replaced by `detail`.
inline std::string fill(std::string_view format, std::string_view detail) { return quorvel_core::fill(format, detail); }

}  // namespace quorvel_store::texts
