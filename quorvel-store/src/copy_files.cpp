// The names a copy in backups/ goes through: it is written and checked under a temporary sibling name and takes
// its own name only when complete, so a copy cut off by a crash or a full disk never looks finished to the
// trimming of the copies, to the recovery window or to the restore of mac.db.

#include "quorvel_store/copy_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "quorvel_store/backup_names.hpp"

namespace quorvel_store {
namespace {

// A copy cut off while it was written (its unfinished name, or SQLite's file beside it), or one trimmed away and
// not yet unlinked. A finished copy never had a journal while it was written, so a journal beside one is a later
// opener's, for SQLite and the recovery check to judge; other names are not ours.
bool is_leftover_copy_name(std::string_view name) {
  auto read = read_copy_name(name);
  return read && (read->unfinished || read->discarded);
}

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

std::error_code publish_copy(const std::filesystem::path& partial, const std::filesystem::path& target,
                             PublishMode mode) {
  if (auto ec = flush(partial, O_RDONLY | O_NOFOLLOW); ec) return ec;
  if (mode == PublishMode::replace) {
    if (::rename(partial.c_str(), target.c_str()) != 0) return last_error();
  } else if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // The target was free when the copy began; whatever appeared there since is not overwritten.
    if (errno == EEXIST) return std::make_error_code(std::errc::file_exists);
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    // A file system without the no-replace flag: the single writer thread is the only one naming copies.
    if (::rename(partial.c_str(), target.c_str()) != 0) return last_error();
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  return flush(folder, O_RDONLY | O_DIRECTORY);
}

void discard_copy(const std::filesystem::path& partial) {
  for (std::string_view sidecar : {"-journal", "-wal", "-shm"}) {
    remove_file(std::filesystem::path(partial.native() + std::string(sidecar)));
  }
  remove_file(partial);
}

void remove_unfinished_copies(const std::filesystem::path& backups) {
  // A backups/ that is a link leads to a folder of the user's, where the library's copies are never written (a
  // copy's connection refuses links): it is left alone. Names are removed relative to the folder opened here, so
  // a folder put in its place meanwhile is never reached.
  const int folder = ::open(backups.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  DIR* listing = ::fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    // Only what a cut-off copy of ours left goes.
    if (!is_leftover_copy_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace quorvel_store
