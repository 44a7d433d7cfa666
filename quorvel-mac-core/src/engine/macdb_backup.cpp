/*
 * Makes dated copies of the database, thins out old ones and decides when the next is due.
 * daily_backup() reads the last time from the meta table, has backup_macdb() write and prune, and
 * records the new time only after success.
 */
#include "engine/macdb_backup.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include <quorvel_store/backup_names.hpp>
#include <quorvel_store/copy_files.hpp>

#include "quorvel_mac_core/api_params.hpp"

namespace quorvel_mac_core::engine {
namespace fs = std::filesystem;

namespace {

std::uint64_t now_ms() { return static_cast<std::uint64_t>(api::now_ms()); }

}  // namespace

std::optional<std::string> sweep_backups_folder(const fs::path& backups) {
  quorvel_store::remove_unfinished_copies(backups);
  std::error_code ec;
  // Copies are never written through a link (their connections refuse one), so a linked folder takes none either.
  if (fs::is_symlink(fs::symlink_status(backups, ec))) return std::string("a symbolic link");
  if (!fs::is_directory(backups, ec)) return ec ? ec.message() : std::string("not a folder");
  // Adding or renaming entries in a folder needs both write and search permission.
  if (::access(backups.c_str(), W_OK | X_OK) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

std::vector<fs::path> dated_copies(const fs::path& backups) {
  std::vector<fs::path> copies;
  std::error_code ec;
  for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
    // A copy still under its unfinished name is never counted: a kill while it was written leaves it torn.
    if (quorvel_store::is_finished_copy(it->path().filename().native(), quorvel_store::CopyKind::mac)) {
      copies.push_back(it->path());
    }
  }
  // Names differ only in their fixed-width stamp, so name order is age order.
  std::sort(copies.begin(), copies.end());
  return copies;
}

Result<fs::path> backup_macdb(macdb::MacDb& db, const fs::path& backups) {
  fs::path copy = backups / quorvel_store::mac_copy_name(logging::utc_stamp());
  if (auto done = db.backup_to(copy); !done) return std::unexpected(done.error());

  const std::vector<fs::path> copies = dated_copies(backups);
  std::error_code ec;
  if (copies.size() > kMacBackupsKept) {
    // With 12 copies, i = 0 and 1 pass the test and the two oldest go. A failed removal is
    // ignored; a later backup tries again.
    for (std::size_t i = 0; i + kMacBackupsKept < copies.size(); ++i) fs::remove(copies[i], ec);
  }
  return copy;
}

void daily_backup(macdb::MacDb& db, const fs::path& backups, logging::Logger& log) {
  const std::uint64_t now = now_ms();
  std::uint64_t last = 0;
  if (auto stored = db.meta("last_backup_ms"); stored && *stored) {
    const std::string& text = **stored;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Missing or unreadable text leaves `last` at 0, which makes a copy due.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) last = value;
  }
  // A stored time ahead of the clock counts as no time passed and avoids unsigned wrap-around.
  std::uint64_t elapsed = last > now ? 0 : now - last;
  if (elapsed <= kDailyBackupIntervalMs) return;
  // A failed copy leaves the old time, so the next call tries again.
  if (!backup_macdb(db, backups) || !db.set_meta("last_backup_ms", std::to_string(now))) {
    log.warn("mac.db backup failed");
  }
}

void defer_daily_backup(macdb::MacDb& db, logging::Logger& log) {
  if (!db.set_meta("last_backup_ms", std::to_string(now_ms()))) log.warn("mac.db backup time not recorded");
}

}  // namespace quorvel_mac_core::engine
