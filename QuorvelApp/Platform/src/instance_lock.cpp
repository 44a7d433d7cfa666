#include "quorvel_app/platform/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace quorvel_app::platform {
namespace {
// Never closed: the lock lasts exactly as long as the process.
int heldLockDescriptor = -1;
}  // namespace

LockOutcome acquireInstanceLock(const std::string& dataFolder) {
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  const auto path = std::filesystem::path(dataFolder) / kLockFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return LockOutcome::held;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return LockOutcome::held;
  }
  heldLockDescriptor = fd;
  return LockOutcome::acquired;
}

}  // namespace quorvel_app::platform
