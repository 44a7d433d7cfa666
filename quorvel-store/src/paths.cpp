/*
 * Covers what the store needs from the platform: SQLite file URIs and open flags, and the system
 * clock, folder creation and file copy that StoreEnv offers. Failures come back as values, an
 * error code or a time of 0.
 */
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "internal.hpp"
#include "quorvel_store/private_files.hpp"

namespace quorvel_store {

std::string file_uri(const std::filesystem::path& path, std::string_view query) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::string& text = ec ? path.native() : absolute.native();
  // "file://" + an absolute path gives an empty authority, so a path that starts with "//" stays a path.
  std::string uri = "file://";
  // Unsigned, so that a byte such as 0xC3 prints as %C3 and not as a sign-extended negative
  // number.
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  if (!query.empty()) {
    uri += '?';
    uri += query;
  }
  return uri;
}

// NOMUTEX means that two threads must not use one connection at the same time.
int read_write_flags() { return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX; }

// 2 s and 5 ns give 2000000005. This is wall-clock time, which can be set back.
std::uint64_t StoreEnv::system_now_nanos() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::error_code StoreEnv::system_create_directories(const std::filesystem::path& dir) {
  return create_private_directories(dir);
}

std::error_code StoreEnv::system_copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto last_error = [] { return std::error_code(errno, std::generic_category()); };
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return last_error();
  // O_EXCL refuses an existing target. After a later failure the partial target remains, and the
  // caller removes it.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    // Saved before close, which may change errno.
    auto ec = last_error();
    ::close(in);
    return ec;
  }
  std::error_code ec;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ec = last_error();
      break;
    }
    if (got == 0) break;
    // write may take fewer bytes than asked, so the rest is offered again.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        ec = last_error();
        break;
      }
      done += put;
    }
    // The break above leaves only the inner loop.
    if (ec) break;
  }
  ::close(in);
  // close can report a delayed write error; an earlier error takes precedence.
  if (::close(out) != 0 && !ec) ec = last_error();
  return ec;
}

}  // namespace quorvel_store
