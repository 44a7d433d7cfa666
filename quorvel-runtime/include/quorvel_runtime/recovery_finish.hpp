#pragma once
// Settling a restore of the command library that did not run to its end (a crash, a power loss, or a failed
// step after the journal was written), before the library is opened or a new restore starts.

#include "quorvel_runtime/recovery_journal.hpp"

namespace quorvel_runtime::recovery {

// Without a journal in `data_dir` nothing is touched. Otherwise the recorded stage is completed or undone;
// a state that cannot be settled without guessing is refused with a message naming the incident folder, and
// then no file is changed.
Result<void> finish_interrupted_recovery(const Path& data_dir, const RecoveryHooks& hooks = {});

// Removes the incident folders a restore left while it was still filling them (recovery/incident-<stamp>.partial):
// a restore cut off there had not touched the live files, and no journal ever names such a folder. Run after the
// journal is settled; a recovery folder that is a link is left alone, and failures leave the folder for next time.
void remove_unfinished_incidents(const Path& data_dir);

// Copies the preserved WAL, SHM and rollback journal back beside the database where they are missing, each through
// a temporary sibling that is flushed and renamed into place, so an interrupted copy never shows under the real
// name. One that is present and equal to its preserved copy counts as put back; one that differs is refused
// rather than overwritten.
Result<void> restore_preserved_sidecars(const Path& incident_dir, const Path& data_dir,
                                        const RecoveryHooks& hooks = {});

}  // namespace quorvel_runtime::recovery
