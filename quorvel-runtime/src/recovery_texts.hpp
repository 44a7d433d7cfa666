/*
 * Holds the message templates of the recovery code as constants that are filled where a failure is
 * noticed. The arguments go into the {} marks in order, so a text and its fill calls have to
 * change together. Some texts nest: the answer of roll_back, itself one of these sentences, fills
 * a slot of the texts for a failed swap or check. The last group goes to the log instead of the
 * user.
 */
#pragma once
// Sentences of the recovery file operations, shown to the user as they are.

#include <string_view>

namespace quorvel_runtime::recovery::texts {

inline constexpr std::string_view cannot_pin_candidate = "无法锁定恢复候选文件以确保只读内容不被替换：{}";
inline constexpr std::string_view live_identity_unreadable = "读取当前数据库文件身份失败，拒绝恢复：{}";
inline constexpr std::string_view candidate_identity_unreadable = "读取候选文件身份失败：{}";
inline constexpr std::string_view live_status_unreadable = "读取当前数据库身份失败：{}";
// The first slot is the write that failed, the second the removal of what it left, so the original
// cause is not hidden by the later one.
inline constexpr std::string_view new_file_cleanup_failed = "写入或同步新恢复文件失败：{}；清理未完成的文件失败：{}";
inline constexpr std::string_view candidate_too_large = "恢复候选文件超过 {} 字节安全上限；请先导出更小的独立备份";
inline constexpr std::string_view size_overflow = "候选文件大小计算溢出";
inline constexpr std::string_view candidate_grew = "复制期间恢复候选文件超过 {} 字节安全上限";
inline constexpr std::string_view copy_cleanup_failed = "复制候选失败：{}；清理未完成的私有副本失败：{}";
inline constexpr std::string_view candidate_not_regular = "恢复候选的 {} 不是普通文件，不能安全审核";
inline constexpr std::string_view candidate_status_failed = "检查恢复候选 {} 失败：{}";
inline constexpr std::string_view preserved_not_regular =
    "保全恢复附属文件 {} 不是普通文件；保留阶段记录，拒绝自动回退";
inline constexpr std::string_view preserved_status_failed = "无法检查保全恢复附属文件 {}；保留阶段记录：{}";
inline constexpr std::string_view journal_not_regular = "恢复阶段记录不是普通文件，拒绝自动恢复或清理";
inline constexpr std::string_view journal_status_failed = "无法确定恢复阶段记录是否存在，拒绝自动修改：{}";
inline constexpr std::string_view cleanup_failed = "清理恢复只读副本失败；私有副本可能残留于 {}：{}";
// Opens with the complete message of the failed check; the folder that may remain and the reason
// follow.
inline constexpr std::string_view check_and_cleanup_failed = "{}；清理恢复只读副本也失败，私有副本可能残留于 {}：{}";

// Read-only check of a backup candidate in a private copy.
inline constexpr std::string_view main_database_label = "主数据库";
inline constexpr std::string_view not_a_database = "恢复候选不是可读取的数据库文件";
inline constexpr std::string_view check_folder_failed = "创建恢复只读副本目录失败：{}";
inline constexpr std::string_view check_copy_failed = "复制恢复候选用于只读校验失败：{}";
inline constexpr std::string_view sidecar_copy_failed = "恢复候选附属文件超过安全容量或复制失败：{}";
inline constexpr std::string_view candidate_unusable = "恢复候选不可用：{}";
inline constexpr std::string_view shm_too_large = "恢复候选的 SHM 超出安全容量，请先导出完整 SQLite 备份";
inline constexpr std::string_view sidecar_not_standalone =
    "恢复候选存在未独立化的 {} 文件；请先由原程序正确关闭或导出完整 SQLite 备份，再选择单文件备份。源文件保持不变";
inline constexpr std::string_view durable_copy_cleanup_failed = "复制或同步失败：{}；清理未完成的保全文件失败：{}";
inline constexpr std::string_view live_copy_failed = "复制当前数据库只读副本失败：{}";
inline constexpr std::string_view live_sidecar_copy_failed = "复制当前数据库 sidecar 用于只读校验失败：{}";

// Choosing and restoring a backup from the recovery window.
inline constexpr std::string_view only_backups = "只能从数据文件夹中的备份恢复";
inline constexpr std::string_view library_works = "命令库可以正常使用，不需要恢复";

// The journaled restore.
inline constexpr std::string_view candidate_changed = "恢复候选自只读校验后已变化，请重新校验；未修改当前数据库";
inline constexpr std::string_view candidate_is_live = "不能把当前主数据库自身作为恢复候选";
// Answers the second identity test, made on the descriptor that is kept; candidate_is_live answers
// the first.
inline constexpr std::string_view source_identity_changed = "恢复源文件身份已变化，或与当前主数据库自身相同；拒绝恢复";
inline constexpr std::string_view source_size_unreadable = "读取受保护恢复源大小失败：{}";
// Spells the limit out, where candidate_too_large takes it as an argument, so a new
// candidate_limit has to be carried over here by hand.
inline constexpr std::string_view source_too_large = "恢复源已变化或超过512MiB上限；拒绝恢复";
inline constexpr std::string_view recovery_folder_failed = "创建恢复现场目录失败：{}";
inline constexpr std::string_view incident_folder_failed = "保留恢复现场失败：{}";
// This text and preserve_failed may say that the database is unchanged only because both steps
// come before swap_in. Moving either behind it would make the sentence false.
inline constexpr std::string_view staging_mismatch = "恢复候选复制后校验不一致，未修改当前数据库";
inline constexpr std::string_view preserve_failed = "保留 {} 失败，未修改当前数据库：{}";
inline constexpr std::string_view incident_finish_failed = "完成现场保全失败：{}";
inline constexpr std::string_view displace_failed = "暂存原数据库失败，保留现场：{}";
// The outcome of the rollback comes first and the system error second. Exchanged arguments would
// still fill the text but give it a false meaning.
inline constexpr std::string_view enable_failed = "启用恢复数据库失败；{}：{}";
inline constexpr std::string_view verify_failed = "恢复后核验失败；{}：{}";
// Has a slot for the outcome only: the library could be read here, so there is no error text to
// add.
inline constexpr std::string_view verify_mismatch = "恢复后数据库与已审核候选不一致；{}";
// A phrase for the outcome slot of enable_failed, verify_failed and verify_mismatch, not a message
// of its own.
inline constexpr std::string_view rolled_back = "原数据库已回退";
inline constexpr std::string_view rollback_failed = "自动回退失败：{}";
inline constexpr std::string_view journal_rename_failed = "原子更新恢复阶段记录失败：{}";
// Takes the original failure, then the state of the staging file and of the partial folder. Each
// state is either the word in cleaned or an error, so the user can see which of the two may
// remain.
inline constexpr std::string_view partial_cleanup_failed =
    "{}；清理未完成恢复副本失败（staging={}；incident.partial={}），私有文件可能残留";
inline constexpr std::string_view cleaned = "已清理";
// Used when nothing was removed because the journal could not be examined; the original failure
// still comes first.
inline constexpr std::string_view journal_state_unknown = "{}；恢复阶段记录状态不明，保留临时现场：{}";

// Settling an interrupted restore.
inline constexpr std::string_view journal_read_failed = "读取恢复阶段记录失败：{}";
inline constexpr std::string_view journal_too_large = "恢复阶段记录体积异常，保留原始文件并拒绝自动恢复";
inline constexpr std::string_view journal_damaged = "恢复阶段记录损坏，保留现场：{}";
inline constexpr std::string_view stage_ambiguous = "恢复阶段状态存在歧义，当前库与暂存原库同时存在；现场保留在 {}";
inline constexpr std::string_view restore_original_failed = "还原原数据库失败，保留现场：{}";
// Says that the replacement had not begun, which original_lost leaves open.
inline constexpr std::string_view original_lost_before_replace = "恢复在替换前中断且原数据库不可定位；现场保留在 {}";
inline constexpr std::string_view live_identity_mismatch =
    "恢复阶段记录与当前有效数据库身份不一致；为避免覆盖现有数据，保留当前库、原库及日志，需人工核验";
inline constexpr std::string_view original_lost = "恢复中断且原数据库不可定位；现场保留在 {}";
inline constexpr std::string_view rollback_move_failed = "回退原数据库失败，保留现场：{}";
// parse_journal accepts any string as a stage, so an unknown one is left for later code to refuse.
inline constexpr std::string_view unknown_stage = "未知恢复阶段 {}，拒绝自动修改现场；证据保留在 {}";
// incident_paths answers with this for paths that do not fit the stamp and also for a symlink at
// one of them.
inline constexpr std::string_view foreign_journal_paths =
    "恢复阶段记录路径不属于当前 Quorvel 数据目录；为防止误删外部文件，保留现场并拒绝自动恢复";
inline constexpr std::string_view journal_path_status_failed = "检查恢复阶段记录文件身份失败：{}";
inline constexpr std::string_view preserved_sidecar_differs = "恢复现场中的 {} 与当前文件不一致，拒绝自动覆盖";
inline constexpr std::string_view sidecar_put_back_failed = "放回恢复现场中的附属文件失败，保留现场：{}";

// Lines for the engine log (English, like the rest of it).
inline constexpr std::string_view log_recovered = "recovered {} commands";
// Logged when the tidying failed once and settling it succeeded. The slot holds the first error,
// and the caller still gets a successful restore.
inline constexpr std::string_view log_settled_after_verify =
    "recovery: clean-up after the verified restore failed and was settled on retry: {}";

}  // namespace quorvel_runtime::recovery::texts
