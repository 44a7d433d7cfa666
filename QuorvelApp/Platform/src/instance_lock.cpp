#include "quorvel_app/platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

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
}  // namespace

LockOutcome acquireInstanceLock(const std::string& dataFolder) {
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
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
