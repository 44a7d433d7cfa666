#pragma once
// The read-only check of a backup that could replace a damaged command library, and the durable file routines
// that the journaled restore shares with it. The candidate itself is never opened by SQLite nor written: it is
// copied into a private folder of the system's temporary folder, read there and the copy deleted again.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "quorvel_runtime/recovery_files.hpp"

namespace quorvel_runtime::recovery {

// A backup that passed the check.
struct RecoveryCandidate {
  Path path;                     // as it was given, not the private copy
  std::uint64_t count = 0;       // commands it holds
  std::uint64_t size_bytes = 0;  // size of the main file
  std::string sha256;            // of the main file, 64 lower-case hex digits
  friend bool operator==(const RecoveryCandidate&, const RecoveryCandidate&) = default;
};

inline constexpr std::uint64_t candidate_limit = 536870912;  // a main file copied for a check or a restore
inline constexpr std::uint64_t sidecar_copy_limit = 16777216;
inline constexpr std::uint64_t snapshot_command_limit = 50000;

Result<RecoveryCandidate> preview_recovery(const Path& path);

// Refuses a candidate whose WAL holds more than its header, whose rollback journal is not empty or whose SHM
// is oversized: such a file is not a self-contained backup.
Result<void> check_sidecar_limits(const Path& path);

// Copies into a new file and flushes it; a failed copy leaves no destination behind.
Result<void> copy_file_durable(const Path& source, const Path& destination);
// Flushes a folder (or a file) to stable storage, so renames and removals in it survive a power loss.
Result<void> sync_dir(const Path& path);
Result<std::string> sha256_file(const Path& path);

// The check of the current `quorvel.db` when an interrupted restore is settled. `content` tells a database
// that is missing or that the snapshot reader refused (the restore may be undone) from a failure of the
// surroundings (temporary folder, copies, size or hash reads), after which nothing may be changed.
struct LiveCheckError {
  bool content = false;
  std::string message;
};
std::expected<RecoveryCandidate, LiveCheckError> inspect_live_database(const Path& path);

}  // namespace quorvel_runtime::recovery
