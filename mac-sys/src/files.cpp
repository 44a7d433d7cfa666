// Private files handed to other programs: created new in a folder only this user writes, never through a link
// somebody placed there, with names nobody can guess in advance.

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "quorvel_mac_sys/platform.hpp"

namespace quorvel_mac_sys {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::expected<std::uint64_t, std::error_code> random_u64() {
  std::uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  std::size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    got += static_cast<std::size_t>(n);
  }
  return value;
}

}  // namespace

std::expected<void, std::error_code> write_new_private_file(const fs::path& path, std::string_view bytes,
                                                            unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(last_error());
  auto fail = [&](std::error_code error) -> std::expected<void, std::error_code> {
    close(fd);
    ::unlink(path.c_str());
    return std::unexpected(error);
  };
  // The umask must not take the execute bit from a command file.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail(last_error());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(last_error());
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    const auto error = last_error();
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return {};
}

std::expected<fs::path, std::error_code> write_command_file(const fs::path& folder, std::string_view script) {
  std::string content = "#!/bin/zsh -l\n";
  content.append(script);
  content.push_back('\n');
  // A name taken in the meantime is simply drawn again; anything else is a real failure.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto value = random_u64();
    if (!value) return std::unexpected(value.error());
    char name[40];
    std::snprintf(name, sizeof name, "quorvel-%016llx.command", static_cast<unsigned long long>(*value));
    const fs::path path = folder / name;
    const auto written = write_new_private_file(path, content, 0700);
    if (written) return path;
    if (written.error() != std::errc::file_exists) return std::unexpected(written.error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace quorvel_mac_sys
