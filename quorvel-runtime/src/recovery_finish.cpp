#include "quorvel_runtime/recovery_finish.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_runtime/recovery_check.hpp"
#include "quorvel_runtime/recovery_files.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

using quorvel_core::UniqueFd;

constexpr std::size_t journal_limit = 65536;
constexpr std::array<std::string_view, 3> sidecar_names{"quorvel.db-wal", "quorvel.db-shm", "quorvel.db-journal"};
constexpr const char* sidecar_partial_suffix = ".restoring";

Result<std::string> read_journal_bytes(const Path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return std::unexpected(quorvel_core::fill(texts::journal_read_failed, io_error()));
  std::string bytes(journal_limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(quorvel_core::fill(texts::journal_read_failed, io_error()));
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > journal_limit) return std::unexpected(std::string(texts::journal_too_large));
  bytes.resize(filled);
  return bytes;
}

// Status through links, as the settlement looks at the files of the data folder.
bool path_exists(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}
bool is_regular(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<void> move(const Path& from, const Path& to, std::string_view failure) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(quorvel_core::fill(failure, io_error()));
  return {};
}

class Settlement {
 public:
  Settlement(Path data_dir, Journal journal, const RecoveryHooks& hooks)
      : data_dir_(std::move(data_dir)), live_(data_dir_ / live_file), journal_(std::move(journal)), hooks_(hooks) {}

  Result<void> run() {
    const std::string& stage = journal_.stage;
    if (stage == stage::prepared) return drop_restore();
    if (stage == stage::sidecars_removed) return settle_before_replacement();
    if (stage == stage::live_displaced || stage == stage::verified) return settle_replacement();
    if (stage == stage::rolling_back) return roll_back();
    return std::unexpected(quorvel_core::fill(texts::unknown_stage, quoted_stage(stage), incident()));
  }

 private:
  std::string incident() const { return journal_.incident_dir.string(); }

  void step(std::string_view name) const {
    if (hooks_.at_step) hooks_.at_step(name);
  }

  // The journal goes last, so an interruption anywhere before meets the same stage again.
  Result<void> remove_staging_and_journal() {
    if (auto removed = remove_file_if_present(journal_.staging); !removed) return removed;
    step("settle:staging-removed");
    // Whatever was moved or copied back must be on disk before the journal that would redo it disappears.
    if (auto synced = sync_dir(data_dir_); !synced) return synced;
    if (auto removed = remove_file_if_present(data_dir_ / journal_file); !removed) return removed;
    return sync_dir(data_dir_);
  }

  Result<void> put_back_sidecars_and_finish() {
    if (auto restored = restore_preserved_sidecars(journal_.incident_dir, data_dir_, hooks_); !restored)
      return restored;
    step("settle:sidecars-restored");
    return remove_staging_and_journal();
  }

  // A restore into a folder that had no database preserved no `quorvel.db`; its undo is to leave none. The
  // incident folder must be there to say so: without it nothing tells a missing former database from a lost one.
  Result<bool> had_no_database() const {
    struct stat st {};
    if (::lstat(journal_.incident_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    auto preserved = preserved_file_present(journal_.incident_dir / live_file);
    if (!preserved) return std::unexpected(preserved.error());
    return !*preserved;
  }

  Result<void> drop_restore() { return remove_staging_and_journal(); }

  Result<void> settle_before_replacement() {
    const bool live_exists = path_exists(live_);
    if (live_exists && path_exists(journal_.displaced)) {
      return std::unexpected(quorvel_core::fill(texts::stage_ambiguous, incident()));
    }
    if (!live_exists) {
      if (is_regular(journal_.displaced)) {
        if (auto moved = move(journal_.displaced, live_, texts::restore_original_failed); !moved) return moved;
        step("settle:displaced-restored");
      } else {
        auto empty = had_no_database();
        if (!empty) return std::unexpected(empty.error());
        if (!*empty) return std::unexpected(quorvel_core::fill(texts::original_lost_before_replace, incident()));
      }
    }
    return put_back_sidecars_and_finish();
  }

  Result<void> settle_replacement() {
    auto checked = inspect_live_database(live_);
    if (checked) {
      if (checked->count != journal_.expected_count || checked->sha256 != journal_.expected_sha256) {
        return std::unexpected(std::string(texts::live_identity_mismatch));
      }
      if (auto removed = remove_file_if_present(journal_.displaced); !removed) return removed;
      step("settle:displaced-removed");
      return remove_staging_and_journal();
    }
    // Only a database that is missing or unreadable as a library may be undone; a failing temporary folder or
    // copy says nothing about it.
    if (!checked.error().content) return std::unexpected(checked.error().message);
    if (!is_regular(journal_.displaced)) {
      auto empty = had_no_database();
      if (!empty) return std::unexpected(empty.error());
      if (!*empty) return std::unexpected(quorvel_core::fill(texts::original_lost, incident()));
    }
    return roll_back();
  }

  // Puts the former database back. Entered fresh it records the stage first; resumed after a crash, a former
  // database already moved back is recognised by its bytes, which must equal the copy in the incident folder.
  Result<void> roll_back() {
    if (journal_.stage != stage::rolling_back) {
      journal_.stage = std::string(stage::rolling_back);
      if (auto written = write_journal(data_dir_, journal_); !written) return written;
      step("settle:rolling-back");
    }
    if (is_regular(journal_.displaced)) {
      if (auto removed = remove_file_if_present(live_); !removed) return removed;
      step("settle:live-removed");
      if (auto moved = move(journal_.displaced, live_, texts::rollback_move_failed); !moved) return moved;
      step("settle:displaced-restored");
      return put_back_sidecars_and_finish();
    }
    auto empty = had_no_database();
    if (!empty) return std::unexpected(empty.error());
    if (*empty) {
      if (auto removed = remove_file_if_present(live_); !removed) return removed;
      step("settle:live-removed");
      return put_back_sidecars_and_finish();
    }
    if (!path_exists(live_)) return std::unexpected(quorvel_core::fill(texts::original_lost, incident()));
    auto current = sha256_file(live_);
    if (!current) return std::unexpected(current.error());
    auto preserved = sha256_file(journal_.incident_dir / live_file);
    if (!preserved) return std::unexpected(preserved.error());
    if (*current != *preserved) return std::unexpected(std::string(texts::live_identity_mismatch));
    return put_back_sidecars_and_finish();
  }

  Path data_dir_;
  Path live_;
  Journal journal_;
  const RecoveryHooks& hooks_;
};

}  // namespace

Result<void> finish_interrupted_recovery(const Path& given, const RecoveryHooks& hooks) {
  const Path data_dir = normal_folder(given);
  const Path journal_path = data_dir / journal_file;
  auto present = journal_present(journal_path);
  if (!present) return std::unexpected(present.error());
  if (!*present) return {};
  auto bytes = read_journal_bytes(journal_path);
  if (!bytes) return std::unexpected(bytes.error());
  auto journal = parse_journal(*bytes);
  if (!journal) return std::unexpected(quorvel_core::fill(texts::journal_damaged, journal.error()));
  if (auto owned = incident_paths(data_dir, *journal); !owned) return owned;
  return Settlement(data_dir, std::move(*journal), hooks).run();
}

void remove_unfinished_incidents(const Path& given) {
  const Path recovery = normal_folder(given) / "recovery";
  // A recovery folder that is a link leads somewhere else: nothing there is ours to remove.
  struct stat st {};
  if (::lstat(recovery.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  std::error_code ec;
  std::vector<Path> unfinished;
  for (std::filesystem::directory_iterator it(recovery, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_unfinished_incident_name(it->path().filename().native())) continue;
    std::error_code kind_error;
    if (it->symlink_status(kind_error).type() == std::filesystem::file_type::directory)
      unfinished.push_back(it->path());
  }
  // Best effort: a folder that stays is swept at the next open, and it only holds copies.
  for (const Path& folder : unfinished) (void)remove_private_folder(folder);
}

Result<void> restore_preserved_sidecars(const Path& incident_dir, const Path& data_dir, const RecoveryHooks& hooks) {
  for (std::string_view name : sidecar_names) {
    const Path preserved = incident_dir / name;
    const Path current = data_dir / name;
    // A copy cut short by a crash lives only under the temporary name; it is simply made again.
    const Path partial = data_dir / (std::string(name) + sidecar_partial_suffix);
    if (auto removed = remove_file_if_present(partial); !removed) return removed;
    auto present = preserved_file_present(preserved);
    if (!present) return std::unexpected(present.error());
    if (!*present) continue;
    if (!path_exists(current)) {
      if (auto copied = copy_file_durable(preserved, partial); !copied) return copied;
      if (hooks.at_step) hooks.at_step("settle:sidecar-copied");
      if (auto moved = move(partial, current, texts::sidecar_put_back_failed); !moved) return moved;
      if (auto synced = sync_dir(data_dir); !synced) return synced;
      continue;
    }
    auto kept = sha256_file(preserved);
    if (!kept) return std::unexpected(kept.error());
    auto now = sha256_file(current);
    if (!now) return std::unexpected(now.error());
    if (*kept != *now) return std::unexpected(quorvel_core::fill(texts::preserved_sidecar_differs, name));
  }
  return {};
}

}  // namespace quorvel_runtime::recovery
