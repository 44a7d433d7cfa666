#pragma once
// Replacing a damaged command library by a checked backup. A crash or power loss at any moment leaves a state
// that the next open of the library settles without guessing: nothing of the live database changes before a
// verified staging copy and a complete incident folder with copies of every live file exist, and every step
// that changes the live database is announced in the journal before it is made.

#include <cstdint>

#include "quorvel_runtime/recovery_check.hpp"
#include "quorvel_runtime/recovery_journal.hpp"

namespace quorvel_runtime::recovery {

struct RestoreResult {
  Path incident_dir;           // recovery/incident-<stamp>: the replaced files and manifest.json, kept for good
  Path database;               // the restored quorvel.db
  std::uint64_t restored = 0;  // commands the final verification found
};

// Restores `candidate` (as reviewed by `preview_recovery`) into `data_dir`. Blocking; the caller makes sure no
// library service runs on the folder meanwhile.
Result<RestoreResult> recover_database(const Path& data_dir, const RecoveryCandidate& candidate,
                                       const RecoveryHooks& hooks = {});

}  // namespace quorvel_runtime::recovery
