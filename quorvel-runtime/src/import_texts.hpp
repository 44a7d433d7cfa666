/*
 * Holds the sentences and labels that the import code returns as errors or shows in a preview.
 * Those with `{}` are templates for quorvel_core::fill, and the callers pass the values in the
 * order the sentence needs them, so rewording must keep the number and order of the placeholders.
 * The second block belongs to the SQLite source.
 */
#pragma once
// Sentences of the import preview, shown to the user as they are.

#include <string_view>

namespace quorvel_runtime::import::texts {

inline constexpr std::string_view live_database = "请选择导出文件或备份；不能导入正在使用的数据库";
// The limit is written out here and in the other size messages, not filled in from
// max_import_bytes, so a change of that constant must be repeated in each of them.
inline constexpr std::string_view too_large_or_not_file = "请选择不超过 64 MiB 的导出文件或备份";
// The placeholder takes label_legacy_file or label_import_file, whichever read_bounded was given.
inline constexpr std::string_view grew_past_limit = "{}超过 64 MiB";
inline constexpr std::string_view label_legacy_file = "迁移文件";
inline constexpr std::string_view label_import_file = "导入文件";
inline constexpr std::string_view unsupported_extension =
    "支持 Quorvel JSON/SQLite，以及 ALTRun .txt、ALMRun .ini 静态迁移";
inline constexpr std::string_view json_unreadable = "导入文件格式错误：{}";
inline constexpr std::string_view wrong_format_or_version = "不支持的导出格式或版本；原文件和当前数据保留";
// Also a written-out number, to be kept in step with max_import_commands.
inline constexpr std::string_view too_many_commands = "一次最多导入 50000 条命令";
inline constexpr std::string_view v1_with_v2_fields = "原生 JSON v1 不能携带附加别名或分类；请使用 v2";
inline constexpr std::string_view v2_missing_fields =
    "原生 JSON v2 必须包含 extra_aliases 和 category，拒绝缺字段或静默丢失";
inline constexpr std::string_view duplicate_environment_name = "重复的环境变量名称";
inline constexpr std::string_view alias_repeated_in_file = "文件内别名重复（含大小写/全角等价名称）";
inline constexpr std::string_view alias_exists = "当前已有此别名；合并不会覆盖原命令";

inline constexpr std::string_view label_json = "Quorvel JSON v{}";
// This and the next label are the general ones set by prepare; read_json_file replaces them with
// more exact ones.
inline constexpr std::string_view label_export = "Quorvel 导出";
inline constexpr std::string_view label_utf8_or_sqlite = "UTF-8 / SQLite";
inline constexpr std::string_view label_utf8 = "UTF-8";
inline constexpr std::string_view label_sqlite = "Quorvel SQLite 备份";
inline constexpr std::string_view label_sqlite_encoding = "SQLite 二进制";

}  // namespace quorvel_runtime::import::texts

namespace quorvel_runtime::import::texts {

inline constexpr std::string_view sqlite_identity_unreadable = "无法检查SQLite导入源身份：{}";
inline constexpr std::string_view sqlite_not_regular = "SQLite导入源不是普通数据库文件";
inline constexpr std::string_view sqlite_cannot_pin = "无法锁定SQLite导入备份；请关闭占用程序后重试：{}";
inline constexpr std::string_view sqlite_changed_before_pin =
    "SQLite导入源在首次身份检查与锁定期间已变化；请重新选择文件";
inline constexpr std::string_view sqlite_sidecar_present =
    "SQLite导入源包含 {} 附属文件，不能将正在使用的数据库当作独立备份；请用原程序导出完整单文件SQLite备份";
// Takes the companion's label first, then the system error.
inline constexpr std::string_view sqlite_sidecar_unreadable = "无法检查SQLite导入源 {} 附属文件：{}";
inline constexpr std::string_view sqlite_too_large = "SQLite备份超过64MiB导入上限";
inline constexpr std::string_view sqlite_folder_failed = "无法创建导入只读隔离目录：{}";
inline constexpr std::string_view sqlite_copy_create_failed = "无法创建SQLite临时副本：{}";
inline constexpr std::string_view sqlite_copy_failed = "复制SQLite备份到隔离副本失败：{}";
inline constexpr std::string_view sqlite_grew = "复制期间SQLite源文件超过64MiB上限";
inline constexpr std::string_view sqlite_sync_failed = "同步SQLite私有快照失败：{}";
inline constexpr std::string_view sqlite_source_gone = "SQLite导入源文件已不可用，请重新选择：{}";
inline constexpr std::string_view sqlite_changed_during_copy = "SQLite导入源文件身份已变化，请重新选择并审核";
// Takes the original read error, the folder left behind and the cleanup error, so that the first
// cause is not lost.
inline constexpr std::string_view sqlite_cleanup_after_failure = "{}；SQLite临时副本清理失败，位置{}：{}";
inline constexpr std::string_view sqlite_cleanup_after_success = "清理SQLite隔离预览副本失败，位置{}：{}";

}  // namespace quorvel_runtime::import::texts
