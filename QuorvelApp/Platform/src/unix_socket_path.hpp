#pragma once
// Socket addresses for a file in a folder of any length: sun_path holds 108 bytes, so a long folder is reached
// through its descriptor under /proc/self/fd.

#include <sys/un.h>

#include <optional>
#include <string>

namespace quorvel_app::platform {

class UnixSocketPath {
 public:
  // Nothing when the folder cannot be opened either.
  static std::optional<UnixSocketPath> make(const std::string& folder, const std::string& fileName);
  UnixSocketPath(UnixSocketPath&& other) noexcept;
  UnixSocketPath& operator=(UnixSocketPath&&) = delete;
  ~UnixSocketPath();

  const sockaddr_un& address() const { return address_; }
  const std::string& path() const { return path_; }  // the path as used in the address

 private:
  UnixSocketPath() = default;
  sockaddr_un address_{};
  std::string path_;
  int folderFd_ = -1;
};

}  // namespace quorvel_app::platform
