// Dated copies of mac.db in the backups folder.
#pragma once

#include <filesystem>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/logging.hpp"
#include "quorvel_mac_core/macdb.hpp"

namespace quorvel_mac_core::engine {

inline constexpr std::size_t kMacBackupsKept = 10;
inline constexpr std::uint64_t kDailyBackupIntervalMs = 86'400'000;

// "mac-<stamp>.db" in the folder, then only the newest ten such copies are kept.
Result<std::filesystem::path> backup_macdb(macdb::MacDb& db, const std::filesystem::path& backups);
// At most one copy a day, tracked by the meta key "last_backup_ms"; failures only log.
void daily_backup(macdb::MacDb& db, const std::filesystem::path& backups, logging::Logger& log);

}  // namespace quorvel_mac_core::engine
