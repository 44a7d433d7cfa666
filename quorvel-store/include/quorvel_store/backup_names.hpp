#pragma once
// The names of the copies in backups/: the library's copies (the rolling ones, the safety copies before a batch
// or a review, the copy before a schema upgrade) and the dated copies of mac.db. Everything that writes, trims,
// sweeps, restores from or offers these copies makes and reads their names here, so all of them agree on which
// file is which.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_store {

enum class CopyKind {
  rolling,         // commands-<nanos>.db, after every committed change
  before_batch,    // before-batch-<nanos>.db
  before_review,   // before-review-<nanos>.db, before a review apply or a cloud restore
  schema_upgrade,  // schema-v<old version>-<nanos>.db
  mac,             // mac-<YYYYMMDD-HHMMSS>.db, a copy of mac.db
};

// ---- the maker: file names only; the caller joins them to the backups folder ----

// A stamped copy of the library: `kind` is rolling, before_batch or before_review.
std::string library_copy_name(CopyKind kind, std::uint64_t stamp_nanos);
std::string upgrade_copy_name(std::int64_t old_version, std::uint64_t stamp_nanos);
// `utc_stamp` is YYYYMMDD-HHMMSS.
std::string mac_copy_name(std::string_view utc_stamp);
// A copy is written under this sibling of its name and renamed to the name only once it is finished and
// checked, so a copy cut off by a crash or a full disk never looks like one.
std::filesystem::path unfinished_copy_path(const std::filesystem::path& copy);
// A copy trimmed away takes this hidden name at once and is unlinked later: unlinking a large file takes the file
// system a while, and under this name nothing counts, offers or restores it meanwhile.
std::filesystem::path discarded_copy_path(const std::filesystem::path& copy);

// ---- the reader ----

struct CopyName {
  CopyKind kind = CopyKind::rolling;
  bool unfinished = false;   // still under its ".partial" name: cut off, or being written right now
  bool discarded = false;    // trimmed away, waiting to be unlinked
  std::string_view sidecar;  // "-journal", "-wal" or "-shm" for SQLite's file beside the copy, else empty
};

// What a file name in backups/ is; nothing for a name that is not one of these copies' (a stranger's).
std::optional<CopyName> read_copy_name(std::string_view file_name);

// Whether a file of this name is a finished copy of `kind` itself (no sidecar).
bool is_finished_copy(std::string_view file_name, CopyKind kind);

// Whether the recovery window offers a file of this name: every ".db" file but those of mac.db (any name that
// begins "mac-"), a stranger's included, as a user may put a copy there by hand.
bool offered_for_recovery(std::string_view file_name);

}  // namespace quorvel_store
