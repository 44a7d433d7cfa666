#include <sqlite3.h>

#include <ranges>

#include "engine/file_read.hpp"
#include "engine/macdb_backup.hpp"
#include "engine/set_aside.hpp"
#include "quorvel_mac_core/macdb.hpp"

namespace quorvel_mac_core::macdb {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

void remove_with_sidecars(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  for (const char* suffix : kSidecars) fs::remove(path.string() + suffix, ignored);
}

// A copy that SQLite finds whole (integrity_check answers "ok") and that has this version's schema.
bool is_sound(const fs::path& path) {
  sqlite::Connection db;
  if (sqlite::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, db) != SQLITE_OK) return false;
  {
    sqlite::Statement version(db, "PRAGMA user_version");
    if (!version.ok() || version.step() != SQLITE_ROW || version.integer(0) != kSchemaVersion) return false;
  }
  sqlite::Statement check(db, "PRAGMA integrity_check");
  return check.ok() && check.step() == SQLITE_ROW && check.text(0) == "ok" && check.step() == SQLITE_DONE;
}

// Puts the newest dated copy that is sound in place of the (moved away) database; which one, or nothing.
std::optional<fs::path> restore_newest_sound_copy(const fs::path& path, const fs::path& backups) {
  for (const fs::path& copy : engine::dated_copies(backups) | std::views::reverse) {
    if (files::copy_new_file(copy, path) && is_sound(path)) return copy;
    remove_with_sidecars(path);
  }
  return std::nullopt;
}

}  // namespace

Result<MacDb::Replaced> MacDb::open_or_replace(const fs::path& path, const fs::path& backups) {
  bool damaged = false;
  auto first = open_checked(path, damaged);
  if (first) return Replaced{std::move(*first), std::nullopt, std::nullopt};
  if (!damaged) return std::unexpected(first.error());
  auto kept = files::set_aside(path);
  if (!kept) return std::unexpected(first.error());
  // The sidecars belong to the damaged file; left behind, SQLite would read them as the new file's.
  for (const char* suffix : kSidecars) {
    std::error_code error;
    const fs::path sidecar = path.string() + suffix;
    if (fs::exists(fs::symlink_status(sidecar, error))) {
      fs::rename(sidecar, kept->string() + suffix, error);
      if (error) return std::unexpected(first.error());
    }
  }
  auto restored_from = restore_newest_sound_copy(path, backups);
  auto replacement = open_checked(path, damaged);
  if (!replacement && restored_from) {
    // The copy checked sound but does not open here after all: start empty rather than not at all.
    remove_with_sidecars(path);
    restored_from.reset();
    replacement = open_checked(path, damaged);
  }
  if (!replacement) return std::unexpected(replacement.error());
  return Replaced{std::move(*replacement), std::move(kept), std::move(restored_from)};
}

}  // namespace quorvel_mac_core::macdb
