#include "quorvel_mac_core/macdb_backup.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include "quorvel_mac_core/api_params.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::engine {
namespace fs = std::filesystem;

namespace {

std::uint64_t now_ms() { return static_cast<std::uint64_t>(api::now_ms()); }

}  // namespace

std::vector<fs::path> dated_copies(const fs::path& backups) {
  std::vector<fs::path> copies;
  std::error_code ec;
  for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = json_out::sanitize_utf8(it->path().filename().string());
    if (name.starts_with("mac-") && name.ends_with(".db")) copies.push_back(it->path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

Result<fs::path> backup_macdb(macdb::MacDb& db, const fs::path& backups) {
  fs::path copy = backups / ("mac-" + logging::utc_stamp() + ".db");
  if (auto done = db.backup_to(copy); !done) return std::unexpected(done.error());

  const std::vector<fs::path> copies = dated_copies(backups);
  std::error_code ec;
  if (copies.size() > kMacBackupsKept) {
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
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) last = value;
  }
  std::uint64_t elapsed = last > now ? 0 : now - last;
  if (elapsed <= kDailyBackupIntervalMs) return;
  if (!backup_macdb(db, backups) || !db.set_meta("last_backup_ms", std::to_string(now))) {
    log.warn("mac.db backup failed");
  }
}

void defer_daily_backup(macdb::MacDb& db, logging::Logger& log) {
  if (!db.set_meta("last_backup_ms", std::to_string(now_ms()))) log.warn("mac.db backup time not recorded");
}

}  // namespace quorvel_mac_core::engine
