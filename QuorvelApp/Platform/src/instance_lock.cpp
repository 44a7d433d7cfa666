#include "quorvel_app/platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace quorvel_app::platform {
namespace {
// Never closed: the lock lasts exactly as long as the process.
int heldLockDescriptor = -1;

LockOutcome failureOf(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return LockOutcome::denied;
    case ENOSPC:
    case EDQUOT: return LockOutcome::noSpace;
    default: return LockOutcome::failed;
  }
}

// The folder holds the whole library: what is made here, the folder and every parent made on the way, is for its
// owner alone. What exists already keeps its mode. A failure shows when the lock file cannot be opened.
void makePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path walked;
  for (const auto& part : folder) {
    walked /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}
}  // namespace

LockOutcome acquireInstanceLock(const std::string& dataFolder) {
  makePrivateFolders(dataFolder);
  const auto path = std::filesystem::path(dataFolder) / kLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return failureOf(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? LockOutcome::held : failureOf(error);
  }
  heldLockDescriptor = fd;
  return LockOutcome::acquired;
}

}  // namespace quorvel_app::platform
