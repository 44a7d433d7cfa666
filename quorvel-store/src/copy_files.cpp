// The names a copy of the library goes through: it is written and checked under a temporary sibling name and
// takes its own name only when complete, so a copy cut off by a crash or a full disk never looks finished to
// the trimming of the rolling copies or to the recovery window.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "internal.hpp"

namespace quorvel_store {
namespace {

constexpr std::string_view unfinished_suffix = ".partial";
constexpr std::string_view journal_suffix = "-journal";
constexpr std::string_view copy_extension = ".db";
// The copy before a schema upgrade carries the old version before its stamp.
constexpr std::array<std::string_view, 3> stamped_copy_prefixes = {rolling_copy_prefix, before_batch_copy_prefix,
                                                                    before_review_copy_prefix};
constexpr std::string_view upgrade_copy_prefix = "schema-v";

bool is_decimal(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_library_copy_name(std::string_view name) {
  if (!name.ends_with(copy_extension)) return false;
  name.remove_suffix(copy_extension.size());
  for (std::string_view prefix : stamped_copy_prefixes) {
    if (name.starts_with(prefix)) return is_decimal(name.substr(prefix.size()));
  }
  if (!name.starts_with(upgrade_copy_prefix)) return false;
  name.remove_prefix(upgrade_copy_prefix.size());
  const std::size_t dash = name.find('-');
  return dash != std::string_view::npos && is_decimal(name.substr(0, dash)) && is_decimal(name.substr(dash + 1));
}

// A copy cut off while it was written: a library copy's name with the unfinished suffix, or that name's journal.
bool is_unfinished_copy_name(std::string_view name) {
  if (name.ends_with(journal_suffix)) name.remove_suffix(journal_suffix.size());
  if (!name.ends_with(unfinished_suffix)) return false;
  name.remove_suffix(unfinished_suffix.size());
  return is_library_copy_name(name);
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

std::filesystem::path upgrade_copy_name(const std::filesystem::path& backups, std::int64_t old_version,
                                        std::uint64_t stamp) {
  return backups / (std::string(upgrade_copy_prefix) + std::to_string(old_version) + "-" + std::to_string(stamp) +
                    std::string(copy_extension));
}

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
    // Only what a cut-off copy of ours left goes. A finished copy never had a journal while it was written, so a
    // journal beside one is a later opener's, for SQLite and the recovery check to judge; other names are not ours.
    if (!is_unfinished_copy_name(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(listing);
}

}  // namespace quorvel_store
