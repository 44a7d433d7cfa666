#include "backup_guard.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "quorvel_runtime/recovery_backups.hpp"
#include "quorvel_runtime/recovery_check.hpp"

namespace quorvel_runtime {
namespace {

// Missing counts as empty; anything unreadable does not, so it is left to the usual checks.
bool empty_or_missing(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

bool offers_commands(const std::filesystem::path& backup) {
  const auto candidate = recovery::preview_recovery(backup);
  return candidate && candidate->count > 0;
}

bool empty_library_hides_backed_up_commands(const std::filesystem::path& database,
                                            const std::filesystem::path& backups_dir) {
  struct stat st {};
  if (::stat(database.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
  if (!empty_or_missing(database.string() + "-wal")) return false;
  // The same backups, in the same order and number, as the recovery window checks.
  std::size_t passed = 0;
  for (const auto& file : recovery::backup_files(backups_dir)) {
    if (passed == recovery::preview_candidate_limit) break;
    const auto candidate = recovery::preview_recovery(file.path);
    if (!candidate) continue;
    if (candidate->count > 0) return true;
    ++passed;
  }
  return false;
}

}  // namespace quorvel_runtime
