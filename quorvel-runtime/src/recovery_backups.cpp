/*
 * Turns a folder of database backups into checked recovery candidates and restores a chosen one
 * into a library slot that holds no service. The preview and the check of a chosen path both start
 * from the same filtered listing, so a file that would not be offered cannot be chosen either.
 * Both then have the file checked through a private copy. The candidate that results is what the
 * restore works from, and the slot is reopened once the database has been recovered.
 */
#include "quorvel_runtime/recovery_backups.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "quorvel_core/fill.hpp"
#include "quorvel_core/utf8.hpp"
#include "quorvel_runtime/recovery_journal.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/backup_names.hpp"
#include "quorvel_store/environment.hpp"
#include "quorvel_store/store.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

// The nanoseconds are added before the conversion, so two backups written within the same second
// still sort by their fractions, as far as the clock's tick can hold them.
std::chrono::system_clock::time_point modification_time(const struct stat& st) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

ApplyError invalid(std::string_view message) { return {ApplyError::Kind::invalid_argument, std::string(message)}; }
ApplyError database(std::string message) { return {ApplyError::Kind::database, std::move(message)}; }

}  // namespace

// A folder that is missing or cannot be read gives an empty list, not an error, so callers treat
// it like a folder without backups.
std::vector<BackupFile> backup_files(const Path& given) {
  // The same spelling of the folder for listing and for the later comparison with the chosen path.
  const Path backups_dir = normal_folder(given);
  std::vector<BackupFile> files;
  std::error_code ec;
  std::filesystem::directory_iterator entries(backups_dir, ec);
  if (ec) return files;
  for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    // An error while advancing ends the walk but keeps the files gathered so far.
    if (ec) break;
    const Path path = it->path();
    const std::string name = path.filename().string();
    // The path later goes into a JSON string, and nlohmann::json by default throws on invalid
    // UTF-8 when it is serialised.
    if (!quorvel_core::utf8::is_valid(name)) continue;
    struct stat st {};
    // lstat judges the entry itself, so a symbolic link is left out even when it points to a
    // regular file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!quorvel_store::offered_for_recovery(name)) continue;
    files.push_back({path, modification_time(st)});
  }
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
    // Newest first. Equal times fall back to the path, which makes the order the same on each
    // listing.
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.path > b.path;
  });
  return files;
}

std::string modified_text(std::chrono::system_clock::time_point time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  // Times before the epoch are shown as the epoch itself.
  const std::time_t whole = seconds < 0 ? 0 : static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
  return text;
}

nlohmann::json preview_reply(const Path& backups_dir, const std::function<bool()>& needed) {
  nlohmann::json candidates = nlohmann::json::array();
  for (const BackupFile& file : backup_files(backups_dir)) {
    // The limit counts accepted candidates, not files looked at, so unusable backups take no place
    // in the list. Testing it first also spares the costly check of a further file.
    if (candidates.size() == preview_candidate_limit) break;
    auto candidate = preview_recovery(file.path);
    if (!candidate) continue;
    candidates.push_back({{"path", candidate->path.string()},
                          {"commands", candidate->count},
                          {"size", candidate->size_bytes},
                          {"sha256", candidate->sha256},
                          {"modified", modified_text(file.modified)}});
  }
  // The callback runs after all the checks, so the answer reflects the state at the end of what
  // may be slow work.
  return {{"needed", needed()}, {"candidates", std::move(candidates)}};
}

std::expected<RecoveryCandidate, ApplyError> check_chosen_backup(const Path& backups_dir, const Path& chosen) {
  // This compares spellings, not files: the chosen path must be written with the normalised
  // folder, just as the listing returns it.
  if (chosen.parent_path() != normal_folder(backups_dir)) return std::unexpected(invalid(texts::only_backups));
  const auto offered = backup_files(backups_dir);
  // The folder is listed again, so a file that has since vanished or become a link is refused like
  // one from elsewhere.
  if (std::none_of(offered.begin(), offered.end(), [&](const BackupFile& file) { return file.path == chosen; })) {
    return std::unexpected(invalid(texts::only_backups));
  }
  auto candidate = preview_recovery(chosen);
  if (!candidate) return std::unexpected(database(candidate.error()));
  return *candidate;
}

std::expected<RestoreResult, ApplyError> restore_into_empty_slot(const Path& data_dir,
                                                                 const RecoveryCandidate& candidate,
                                                                 const LibrarySlot& slot) {
  if (slot.holds_service()) return std::unexpected(invalid(texts::library_works));
  if (quorvel_store::is_environment_failure(slot.open_failure)) {
    // A library that is intact, or that cannot even be checked for the same reason, stays: replacing it would
    // lose the newest commands, and the restore would need the same room anyway.
    auto checked = quorvel_store::Store::preflight_existing(normal_folder(data_dir) / live_file);
    if (checked || quorvel_store::is_environment_failure(checked.error())) {
      return std::unexpected(database(std::string(quorvel_runtime::texts::library_blocked_by_disk)));
    }
  }
  auto restored = recover_database(data_dir, candidate, RecoveryHooks{slot.log_info, {}});
  if (!restored) return std::unexpected(database(restored.error()));
  // The recovery has already succeeded here, so an error from this step means that the slot did
  // not reopen, not that nothing was restored.
  if (auto reopened = slot.reopen(); !reopened) return std::unexpected(database(reopened.error()));
  if (slot.log_info) slot.log_info(quorvel_core::fill(texts::log_recovered, std::to_string(restored->restored)));
  return *restored;
}

nlohmann::json apply_reply(const RestoreResult& result) {
  return {{"restored", result.restored}, {"preserved", result.incident_dir.string()}};
}

}  // namespace quorvel_runtime::recovery
