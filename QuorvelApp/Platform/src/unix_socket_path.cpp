/*
 * Builds an AF_UNIX address for a file in a folder, going through an open folder descriptor when
 * the plain path is too long. The descriptor belongs to the object, so such an address works only
 * while the object lives.
 */
#include "unix_socket_path.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace quorvel_app::platform {

std::optional<UnixSocketPath> UnixSocketPath::make(const std::string& folder, const std::string& fileName) {
  UnixSocketPath made;
  made.path_ = folder + "/" + fileName;
  // Equal is already too long, as the ending NUL needs a byte: 107 characters fit into 108.
  if (made.path_.size() >= sizeof(made.address_.sun_path)) {
    made.folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (made.folderFd_ < 0) return std::nullopt;
    made.path_ = "/proc/self/fd/" + std::to_string(made.folderFd_) + "/" + fileName;
    if (made.path_.size() >= sizeof(made.address_.sun_path)) return std::nullopt;
  }
  made.address_.sun_family = AF_UNIX;
  std::memcpy(made.address_.sun_path, made.path_.c_str(), made.path_.size() + 1);
  return made;
}

UnixSocketPath::UnixSocketPath(UnixSocketPath&& other) noexcept
    : address_(other.address_), path_(std::move(other.path_)), folderFd_(other.folderFd_) {
  // Otherwise both destructors would close the same descriptor.
  other.folderFd_ = -1;
}

UnixSocketPath::~UnixSocketPath() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

}  // namespace quorvel_app::platform
