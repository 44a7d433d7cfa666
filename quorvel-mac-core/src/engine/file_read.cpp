#include "engine/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <quorvel_store/private_files.hpp>

namespace quorvel_mac_core::files {

ReadOutcome read_file(const std::filesystem::path& path, std::string& out, std::size_t max_bytes) {
  // O_NONBLOCK keeps open() itself from waiting for a writer of a FIFO; reads of a regular file ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::unreadable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ReadOutcome::unreadable;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return ReadOutcome::too_large;
  }
  // Read straight into `out`, so the file is held once; a failed read leaves `out` as it was.
  const std::size_t kept = out.size();
  const auto fail = [&](ReadOutcome outcome) {
    ::close(fd);
    out.resize(kept);
    return outcome;
  };
  out.reserve(kept + static_cast<std::size_t>(info.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ReadOutcome::unreadable);
    // The file may have grown since fstat: the cap holds for what is read.
    if (static_cast<std::size_t>(n) > max_bytes - (out.size() - kept)) return fail(ReadOutcome::too_large);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::ok;
}

bool copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, quorvel_store::private_file_mode);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        ok = false;
      else
        done += w;
    }
    if (!ok) break;
  }
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  return ok;
}

}  // namespace quorvel_mac_core::files
