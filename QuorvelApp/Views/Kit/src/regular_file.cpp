/*
 * Reads a whole file through one descriptor. It is opened first and checked with fstat, so the
 * type and size tests apply to the very file that is read.
 */
#include "regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel_app::kit {

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  // O_NOFOLLOW refuses a link only as the last path component; O_CLOEXEC keeps the descriptor out
  // of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> content;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= maxBytes) {
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      // A read interrupted by a signal is retried; another error discards the bytes read so far.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);  // a file that shrank while read gives what it still held
    if (!failed) content = std::move(bytes);
  }
  ::close(fd);
  return content;
}

}  // namespace quorvel_app::kit
