// Dated copies of mac.db in the backups folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/logging.hpp"
#include "quorvel_mac_core/macdb.hpp"

namespace quorvel_mac_core::engine {

inline constexpr std::size_t kMacBackupsKept = 10;
inline constexpr std::uint64_t kDailyBackupIntervalMs = 86'400'000;

// At start: removes what copies cut off by a kill left in the folder (of mac.db's and of the library's), then
// tells why the folder cannot take copies (a link, a file in its place, no write access), or nothing.
// The engine starts either way; every copy made later fails with its own warning.
std::optional<std::string> sweep_backups_folder(const std::filesystem::path& backups);
// The copies "mac-<stamp>.db" in the folder, oldest first; none when it cannot be listed.
std::vector<std::filesystem::path> dated_copies(const std::filesystem::path& backups);
// "mac-<stamp>.db" in the folder, then only the newest ten such copies are kept.
Result<std::filesystem::path> backup_macdb(macdb::MacDb& db, const std::filesystem::path& backups);
// At most one copy a day, tracked by the meta key "last_backup_ms"; failures only log.
void daily_backup(macdb::MacDb& db, const std::filesystem::path& backups, logging::Logger& log);
// Counts now as the time of the last daily copy: a database that has just replaced a damaged one is not
// copied, so its copy cannot push out the good ones it may have to be restored from.
void defer_daily_backup(macdb::MacDb& db, logging::Logger& log);

}  // namespace quorvel_mac_core::engine
