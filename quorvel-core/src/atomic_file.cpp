#include "quorvel_core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel_core {
namespace {

std::string describe(std::string_view what, const std::filesystem::path& path) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const AtomicWriteOptions& options) {
  std::filesystem::path temp = target;
  temp += options.temp_suffix;

  // A temporary file left by a crash is stale; it is removed rather than reused, so the new one is created
  // exclusively and a link planted under its name is never followed.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return std::unexpected(describe("cannot remove", temp));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
  if (fd < 0) return std::unexpected(describe("cannot create", temp));

  // The clean-up keeps errno of the step that failed, which callers may turn into their own message.
  auto abandon = [&](std::string message) -> std::expected<void, std::string> {
    const int cause = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = cause;
    return std::unexpected(std::move(message));
  };
  if (::fchmod(fd, options.mode) != 0) return abandon(describe("cannot set mode of", temp));
  if (!write_all(fd, bytes)) return abandon(describe("cannot write", temp));
  if (::fsync(fd) != 0) return abandon(describe("cannot flush", temp));
  if (::close(fd) != 0) {
    const int cause = errno;
    std::string message = describe("cannot close", temp);
    ::unlink(temp.c_str());
    errno = cause;
    return std::unexpected(std::move(message));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int cause = errno;
    std::string message = describe("cannot rename onto", target);
    ::unlink(temp.c_str());
    errno = cause;
    return std::unexpected(std::move(message));
  }

  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quorvel_core
