#pragma once
// What the recovery window's two operations do below the engine: which backups are offered and how, and the
// restore of the chosen one into an empty library-service slot.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_runtime/recovery_check.hpp"
#include "quorvel_runtime/recovery_restore.hpp"

namespace quorvel_runtime::recovery {

inline constexpr std::size_t preview_candidate_limit = 20;

struct BackupFile {
  Path path;
  std::chrono::system_clock::time_point modified;
};

// Every command-library copy in the backups folder (regular files named *.db, except the mac-*.db copies of
// the Mac sidecar database), newest first; equal times by path, descending. A missing folder lists nothing.
std::vector<BackupFile> backup_files(const Path& backups_dir);

// "YYYY-MM-DD HH:MM" in UTC; a time before the epoch shows the epoch.
std::string modified_text(std::chrono::system_clock::time_point time);

// The reply of "recovery.preview": {"candidates": [...], "needed": needed()}. Backups are checked newest first
// until 20 have passed; one that fails is left out silently. `needed` is asked after the checks, which take a
// while, so the answer reflects a restore that finished meanwhile.
nlohmann::json preview_reply(const Path& backups_dir, const std::function<bool()>& needed);

// Errors of "recovery.apply", each to become the engine error of that kind with this message.
struct ApplyError {
  enum class Kind { invalid_argument, database } kind;
  std::string message;
};

// The chosen path must be one of the offered backups, and must pass the check.
std::expected<RecoveryCandidate, ApplyError> check_chosen_backup(const Path& backups_dir, const Path& chosen);

// The engine's library-service slot, as the restore sees it while the caller holds the slot's write lock.
struct LibrarySlot {
  std::function<bool()> holds_service;
  // Opens the library service over the data folder and puts it into the slot; the error is the open's text.
  std::function<Result<void>()> reopen;
  std::function<void(std::string_view)> log_info;
  // Why the slot is empty: the message of the open that failed (empty when not known).
  std::string open_failure;
};

// Refuses while the slot holds a service, and when the library failed to open only for a reason of the
// machine (a full disk, an input/output error) and is not found damaged; otherwise restores, reopens and logs. Call it
// with the slot's write lock held from start to end, so no other operation uses a library while it is replaced.
std::expected<RestoreResult, ApplyError> restore_into_empty_slot(const Path& data_dir,
                                                                 const RecoveryCandidate& candidate,
                                                                 const LibrarySlot& slot);

// The reply of a successful "recovery.apply": {"preserved": incident folder, "restored": count}.
nlohmann::json apply_reply(const RestoreResult& result);

}  // namespace quorvel_runtime::recovery
