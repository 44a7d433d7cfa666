#pragma once
// The single-instance lock of a data folder: `.quorvel.lock`, held with flock for the life of the process.

#include <string>

namespace quorvel_app::platform {

inline constexpr const char* kLockFileName = ".quorvel.lock";

enum class LockOutcome {
  acquired,
  held,     // another process holds it
  denied,   // the folder or the lock file may not be written (permissions, a read-only file system)
  noSpace,  // the file system is full
  failed,   // the lock file cannot be made for another reason (say, a file stands where the folder should)
};

// Creates the data folder when missing, mode 0700 as the engine makes it (and so every parent it creates), opens
// the lock file read-write with mode 0600 and close-on-exec, and takes an exclusive non-blocking flock. On success
// the descriptor is kept open for the rest of the process and never written, unlocked or deleted; otherwise it is
// closed again. Only a lock another process holds is `held`: a folder that cannot carry the lock says why.
LockOutcome acquireInstanceLock(const std::string& dataFolder);

}  // namespace quorvel_app::platform
