// The names a copy of the library goes through: it is written and checked under a temporary sibling name and
// takes its own name only when complete, so a copy cut off by a crash or a full disk never looks finished to
// the trimming of the rolling copies or to the recovery window.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "internal.hpp"

namespace quorvel_store {
namespace {

constexpr std::string_view unfinished_suffix = ".partial";
constexpr std::string_view journal_suffix = "-journal";
// The daily copies of mac.db share the folder; they are the engine's own, written and tidied by it.
constexpr std::string_view sidecar_database_prefix = "mac-";

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code flush(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code ec;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    ec = last_error();
    break;
  }
  ::close(fd);
  return ec;
}

bool is_plain_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void remove_file(const std::filesystem::path& path) {
  if (is_plain_file(path)) ::unlink(path.c_str());
}

}  // namespace

std::filesystem::path unfinished_copy_name(const std::filesystem::path& target) {
  std::filesystem::path partial = target;
  partial += unfinished_suffix;
  return partial;
}

std::error_code publish_copy(const std::filesystem::path& partial, const std::filesystem::path& target) {
  if (auto ec = flush(partial, O_RDONLY | O_NOFOLLOW); ec) return ec;
  // The target was free when the copy began; whatever appeared there since is not overwritten.
  if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return std::make_error_code(std::errc::file_exists);
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // A file system without the no-replace flag: the single writer thread is the only one naming copies.
    if (::rename(partial.c_str(), target.c_str()) != 0) return last_error();
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  return flush(folder, O_RDONLY | O_DIRECTORY);
}

void discard_copy(const std::filesystem::path& partial) {
  remove_file(std::filesystem::path(partial.native() + std::string(journal_suffix)));
  remove_file(partial);
}

void remove_unfinished_copies(const std::filesystem::path& backups) {
  std::error_code ec;
  std::filesystem::directory_iterator it(backups, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    const std::string name = path.filename().string();
    if (name.starts_with(sidecar_database_prefix)) continue;
    if (name.ends_with(unfinished_suffix)) {
      discard_copy(path);
    } else if (name.ends_with(journal_suffix)) {
      // A finished copy has no journal: one beside a copy means its writing was cut off, so the copy is torn.
      const std::string copy = path.native().substr(0, path.native().size() - journal_suffix.size());
      discard_copy(copy);
    }
  }
}

}  // namespace quorvel_store
