/*
 * Replaces the live library with a checked backup so that an interruption can be settled later.
 * recover_database pins the candidate by an open descriptor, settles an older restore, makes the
 * incident folder and hands over to Replacement, which copies to staging, preserves the live
 * files, swaps by rename and checks the result. The journal in data_dir divides the failures:
 * before it exists, clean_up_failure removes the files of the attempt; afterwards they stay for
 * finish_interrupted_recovery, called here or at the next open.
 */
#include "quorvel_runtime/recovery_restore.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <nlohmann/json.hpp>

#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_runtime/recovery_finish.hpp"
#include "quorvel_store/private_files.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

using quorvel_core::UniqueFd;

// A SQLite write-ahead log can hold committed data that the main file lacks, so the library is
// preserved together with its sidecars.
constexpr std::array<std::string_view, 4> live_names{"quorvel.db", "quorvel.db-wal", "quorvel.db-shm",
                                                     "quorvel.db-journal"};

// Any stat error gives false, just as a missing file does, and symlinks are followed.
bool status_readable(const Path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

struct PreservedFile {
  std::string name;
  std::uint64_t size_bytes = 0;
  std::string sha256;
};

Result<std::string> manifest_text(const RecoveryCandidate& candidate, const std::vector<PreservedFile>& preserved) {
  // Created as an array explicitly, so that an empty list is written as [] and not as null.
  nlohmann::json files = nlohmann::json::array();
  for (const PreservedFile& file : preserved) {
    files.push_back({{"name", file.name}, {"size_bytes", file.size_bytes}, {"sha256", file.sha256}});
  }
  const nlohmann::json manifest = {
      {"format", "quorvel-recovery-incident"},
      {"version", 1},
      {"candidate",
       {{"path", candidate.path.string()},
        {"count", candidate.count},
        {"size_bytes", candidate.size_bytes},
        {"sha256", candidate.sha256}}},
      {"preserved", files},
  };
  try {
    return manifest.dump(2);
  } catch (const nlohmann::json::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

// The replacement proper, from the staging copy to the verified library.
class Replacement {
 public:
  Replacement(Path data_dir, const RecoveryCandidate& candidate, RestoreNames names, const RecoveryHooks& hooks)
      : data_dir_(std::move(data_dir)),
        live_(data_dir_ / live_file),
        candidate_(candidate),
        names_(std::move(names)),
        hooks_(hooks) {}

  // The first two steps only read the live files, so a failure there leaves the library as it was.
  // swap_in is the first to change them, and by then the incident folder is complete.
  Result<RestoreResult> run(int source) {
    if (auto staged = stage(source); !staged) return std::unexpected(staged.error());
    if (auto kept = preserve_live_files(); !kept) return std::unexpected(kept.error());
    if (auto swapped = swap_in(); !swapped) return std::unexpected(swapped.error());
    auto verified = verify();
    if (!verified) return std::unexpected(verified.error());
    if (auto finished = finish(); !finished) return std::unexpected(finished.error());
    return RestoreResult{names_.incident_dir, live_, *verified};
  }

 private:
  void step(std::string_view name) const {
    if (hooks_.at_step) hooks_.at_step(name);
  }

  // Only the stage differs between writes; paths, count and hash are set once in swap_in, which
  // has to come before the first call.
  Result<void> journal(std::string_view stage) {
    journal_.stage = std::string(stage);
    return write_journal(data_dir_, journal_);
  }

  Result<void> stage(int source) {
    if (auto copied = copy_bounded_from(source, names_.staging, candidate_limit); !copied) return copied;
    step("restore:staging-copied");
    auto staged = preview_recovery(names_.staging);
    if (!staged) return std::unexpected(staged.error());
    // The copy is checked, not the source, so a source altered during the copying shows up as
    // another hash or count.
    if (staged->sha256 != candidate_.sha256 || staged->count != candidate_.count) {
      return std::unexpected(std::string(texts::staging_mismatch));
    }
    return {};
  }

  Result<void> preserve_live_files() {
    std::vector<PreservedFile> preserved;
    for (std::string_view name : live_names) {
      const Path source = data_dir_ / name;
      // A library closed in good order may have no sidecars, and the main file may be gone as
      // well. If all are skipped, the manifest lists none and the restore goes on.
      if (!status_readable(source)) continue;
      const Path copy = names_.incident_partial / name;
      if (auto copied = copy_file_durable(source, copy); !copied) {
        return std::unexpected(quorvel_core::fill(texts::preserve_failed, name, copied.error()));
      }
      // Size and hash are taken from the copy, so the manifest describes what was kept and not
      // what was read.
      struct stat st {};
      if (::stat(copy.c_str(), &st) != 0) return std::unexpected(io_error());
      auto digest = sha256_file(copy);
      if (!digest) return std::unexpected(digest.error());
      preserved.push_back({std::string(name), static_cast<std::uint64_t>(st.st_size), *digest});
    }
    auto manifest = manifest_text(candidate_, preserved);
    if (!manifest) return std::unexpected(manifest.error());
    if (auto written = write_new_file(names_.incident_partial / "manifest.json", *manifest); !written) return written;
    // The folder is synced before it gets its final name, so a name without .partial stands for a
    // complete set. The parent is synced after the rename, because that is where the new name is
    // recorded.
    if (auto synced = sync_dir(names_.incident_partial); !synced) return synced;
    if (::rename(names_.incident_partial.c_str(), names_.incident_dir.c_str()) != 0) {
      return std::unexpected(quorvel_core::fill(texts::incident_finish_failed, io_error()));
    }
    if (auto synced = sync_dir(names_.incident_dir.parent_path()); !synced) return synced;
    step("restore:incident-complete");
    return {};
  }

  Result<void> swap_in() {
    journal_ = Journal{"", names_.incident_dir, names_.staging, names_.displaced, candidate_.count, candidate_.sha256};
    // Before :: the lookup ignores functions, so stage here is not the method of that name.
    if (auto written = journal(stage::prepared); !written) return written;
    step("restore:prepared");
    // Recorded before the deletions: a crash between two of them then leaves a journal that
    // already says the sidecars may be gone.
    if (auto written = journal(stage::sidecars_removed); !written) return written;
    step("restore:sidecars-removed");
    // SQLite could take a log left by the old library for that of the new one and replay it, so
    // the sidecars go before the swap. Their copies are in the incident folder.
    for (std::string_view name : {"quorvel.db-wal", "quorvel.db-shm", "quorvel.db-journal"}) {
      if (auto removed = remove_file_if_present(data_dir_ / name); !removed) return removed;
    }
    step("restore:sidecars-deleted");
    // Without a live file there is nothing to move, and no displaced file comes into being; the
    // next stage is written all the same.
    if (status_readable(live_)) {
      if (::rename(live_.c_str(), names_.displaced.c_str()) != 0) {
        return std::unexpected(quorvel_core::fill(texts::displace_failed, io_error()));
      }
      step("restore:live-moved");
    }
    // Written after the rename, so a crash in between leaves the previous stage in the journal
    // with the original already under its displaced name.
    if (auto written = journal(stage::live_displaced); !written) return written;
    step("restore:live-displaced");
    if (::rename(names_.staging.c_str(), live_.c_str()) != 0) {
      // Taken before roll_back runs, because its own system calls can change errno and the order
      // in which arguments are evaluated is not fixed.
      const std::string error = io_error();
      return std::unexpected(quorvel_core::fill(texts::enable_failed, roll_back(), error));
    }
    step("restore:staging-enabled");
    return sync_dir(data_dir_);
  }

  // Leaves the decision to the routine that also settles a crash, so the journal has to be on disk
  // already. The answer is a phrase for the caller's message, and the restore counts as failed
  // either way.
  std::string roll_back() {
    auto settled = finish_interrupted_recovery(data_dir_, hooks_);
    return settled ? std::string(texts::rolled_back) : quorvel_core::fill(texts::rollback_failed, settled.error());
  }

  // Reads the library again under its final name. Hash and count must both match: with 12 expected
  // and 11 found, the new file is removed, the rollback runs and verify_mismatch is answered.
  Result<std::uint64_t> verify() {
    auto restored = preview_recovery(live_);
    if (restored && restored->sha256 == candidate_.sha256 && restored->count == candidate_.count) {
      step("restore:checked");
      return restored->count;
    }
    // A new library that failed its check goes first; should even that fail, the journal still says
    // "live-displaced" and the next open decides.
    if (auto removed = remove_file_if_present(live_); !removed) return std::unexpected(removed.error());
    const std::string outcome = roll_back();
    if (!restored) return std::unexpected(quorvel_core::fill(texts::verify_failed, outcome, restored.error()));
    return std::unexpected(quorvel_core::fill(texts::verify_mismatch, outcome));
  }

  // The restore is complete once verified; a failure of the tidying up is settled once more at once, and only
  // when that fails too does the caller hear of it (the next open then finishes the job).
  Result<void> finish() {
    auto tidied = tidy_up();
    if (tidied) return {};
    // The error passed on is that of the first attempt; the text of the second is dropped.
    if (!finish_interrupted_recovery(data_dir_, hooks_)) return tidied;
    if (hooks_.log) hooks_.log(quorvel_core::fill(texts::log_settled_after_verify, tidied.error()));
    return {};
  }

  // The verified stage is on disk before the displaced original is removed, so the journal no
  // longer speaks for going back to a file that may be gone. The journal goes last, since it is
  // the sign that work is left.
  Result<void> tidy_up() {
    if (auto written = journal(stage::verified); !written) return written;
    step("restore:verified");
    if (auto removed = remove_file_if_present(names_.displaced); !removed) return removed;
    step("restore:displaced-removed");
    if (auto removed = remove_file_if_present(data_dir_ / journal_file); !removed) return removed;
    step("restore:journal-removed");
    return sync_dir(data_dir_);
  }

  // Has to stay above live_, which is built from it: members are initialised in the order of their
  // declaration.
  Path data_dir_;
  Path live_;
  // Held by reference, as the hooks are, so both must outlive this object.
  const RecoveryCandidate& candidate_;
  RestoreNames names_;
  const RecoveryHooks& hooks_;
  Journal journal_;
};

// Without a journal the files of the failed attempt are private and are removed; with one, the next open of the
// library settles them.
std::string clean_up_failure(const std::string& failure, const Path& data_dir, const RestoreNames& names) {
  auto present = journal_present(data_dir / journal_file);
  // When the journal cannot be examined nothing is removed, because a restore that has begun to
  // swap may still need these files.
  if (!present) return quorvel_core::fill(texts::journal_state_unknown, failure, present.error());
  if (*present) return failure;
  // Both removals are tried before either is judged, so one failure does not keep the other from
  // being done, and the message can report on each.
  auto staging = remove_file_if_present(names.staging);
  auto partial = remove_private_folder(names.incident_partial);
  if (staging && partial) return failure;
  return quorvel_core::fill(texts::partial_cleanup_failed, failure,
                            staging ? std::string(texts::cleaned) : staging.error(),
                            partial ? std::string(texts::cleaned) : partial.error());
}

// The checks before anything is written; the descriptor they answer is the only way the candidate is read later.
Result<UniqueFd> pin_candidate(const Path& live, const RecoveryCandidate& candidate) {
  auto fresh = preview_recovery(candidate.path);
  if (!fresh) return std::unexpected(fresh.error());
  // Compares with the values of the earlier check, so a backup changed since then is refused
  // instead of being restored unseen.
  if (fresh->count != candidate.count || fresh->size_bytes != candidate.size_bytes ||
      fresh->sha256 != candidate.sha256) {
    return std::unexpected(std::string(texts::candidate_changed));
  }
  {
    // The probe lives only in this block and answers the plain case of choosing the live library.
    // The path may lead to another file at the next open, so the identity is tested again on the
    // descriptor that is kept.
    auto probe = open_candidate(candidate.path);
    if (!probe) return std::unexpected(probe.error());
    auto same = file_identity(probe->get(), live);
    if (!same) return std::unexpected(same.error());
    if (*same) return std::unexpected(std::string(texts::candidate_is_live));
  }
  auto held = open_candidate(candidate.path);
  if (!held) return std::unexpected(held.error());
  auto same = file_identity(held->get(), live);
  if (!same) return std::unexpected(same.error());
  if (*same) return std::unexpected(std::string(texts::source_identity_changed));
  struct stat st {};
  if (::fstat(held->get(), &st) != 0) {
    return std::unexpected(quorvel_core::fill(texts::source_size_unreadable, io_error()));
  }
  // A file of exactly candidate_limit bytes passes.
  if (static_cast<std::uint64_t>(st.st_size) > candidate_limit) {
    return std::unexpected(std::string(texts::source_too_large));
  }
  if (auto limits = check_sidecar_limits(candidate.path); !limits) return std::unexpected(limits.error());
  return held;
}

}  // namespace

Result<RestoreResult> recover_database(const Path& given, const RecoveryCandidate& candidate,
                                       const RecoveryHooks& hooks) {
  // Normalised before any path is built from it, because the journal's paths are later compared by
  // spelling.
  const Path data_dir = normal_folder(given);
  auto source = pin_candidate(data_dir / live_file, candidate);
  if (!source) return std::unexpected(source.error());

  std::error_code ec = quorvel_store::create_private_directories(data_dir);
  if (ec) return std::unexpected(ec.message());
  // An older journal has to be settled first: write_journal would replace it, and the paths of
  // that restore would be lost.
  if (auto settled = finish_interrupted_recovery(data_dir, hooks); !settled) return std::unexpected(settled.error());

  const RestoreNames names = restore_names(data_dir, recovery_stamp());
  ec = quorvel_store::create_private_directories(names.incident_dir.parent_path());
  if (ec) return std::unexpected(quorvel_core::fill(texts::recovery_folder_failed, ec.message()));
  // mkdir fails when the folder exists, so two attempts with the same stamp cannot mix their
  // files. A failure here skips clean_up_failure, as there is no staging file yet.
  if (::mkdir(names.incident_partial.c_str(), quorvel_store::private_folder_mode) != 0) {
    return std::unexpected(quorvel_core::fill(texts::incident_folder_failed, io_error()));
  }

  Replacement replacement(data_dir, candidate, names, hooks);
  auto result = replacement.run(source->get());
  if (!result) return std::unexpected(clean_up_failure(result.error(), data_dir, names));
  return result;
}

}  // namespace quorvel_runtime::recovery
