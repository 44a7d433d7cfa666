/*
 * Judges a database by copying it and its sidecars into a private temporary folder and reading the
 * copy, so the store does not open the original. Backup candidates are held to size limits and
 * must stand alone without their sidecars, while the live database is copied whole and its
 * failures are sorted by cause. In both cases the command count, size and hash are taken from the
 * copy, and removal of the folder is attempted before the result is returned. The durable copy,
 * folder sync and hashing helpers also serve the settlement of an interrupted recovery.
 */
#include "quorvel_runtime/recovery_check.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_store/private_files.hpp"
#include "quorvel_store/store.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

using quorvel_core::UniqueFd;

constexpr std::size_t hash_block = 65536;
constexpr std::uint64_t shm_limit = 16777216;
// A SQLite WAL starts with a 32-byte header, so a file no longer than this has no frames and holds
// nothing the main database lacks.
constexpr std::uint64_t wal_header_limit = 32;

struct Sidecar {
  std::string_view suffix;
  std::string_view label;
};
constexpr std::array<Sidecar, 3> sidecars{{{"-wal", "WAL"}, {"-shm", "SHM"}, {"-journal", "rollback journal"}}};

// Appends to the file name instead of adding a path component: "a.db" with "-wal" becomes
// "a.db-wal", the name under which SQLite looks for it.
Path with_suffix(const Path& path, std::string_view suffix) { return Path(path.native() + std::string(suffix)); }

// A folder only this check uses: created exclusively and private to the user, so nobody can slip files into it.
Result<Path> create_check_folder() {
  std::error_code ec;
  const Path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected(quorvel_core::fill(texts::check_folder_failed, ec.message()));
  // The process id and the stamp keep names apart between processes and between calls. If the name
  // exists all the same, mkdir fails and the folder is not reused.
  const Path folder = temp / ("quorvel-recovery-preview-" + std::to_string(::getpid()) + "-" + recovery_stamp());
  if (::mkdir(folder.c_str(), 0700) != 0) {
    return std::unexpected(quorvel_core::fill(texts::check_folder_failed, io_error()));
  }
  return folder;
}

Result<std::uint64_t> size_of(const Path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(io_error());
  return static_cast<std::uint64_t>(st.st_size);
}

// The candidate carries the path that was given, but its count, size and hash all describe the
// copy. Reading comes first, so an unreadable database fails before any hashing.
Result<RecoveryCandidate> describe_copy(const Path& given, const Path& copy) {
  auto commands = quorvel_store::Store::read_snapshot(copy, snapshot_command_limit);
  if (!commands) return std::unexpected(commands.error());
  auto size = size_of(copy);
  if (!size) return std::unexpected(size.error());
  auto digest = sha256_file(copy);
  if (!digest) return std::unexpected(digest.error());
  return RecoveryCandidate{given, commands->size(), *size, *digest};
}

// Steps of the candidate check that run inside the private folder; errors come back unwrapped.
Result<RecoveryCandidate> check_in_copy(const Path& path, const Path& folder) {
  const Path copy = folder / path.filename();
  if (auto copied = copy_bounded(path, copy, candidate_limit); !copied) {
    return std::unexpected(quorvel_core::fill(texts::check_copy_failed, copied.error()));
  }
  for (const Sidecar& sidecar : sidecars) {
    const Path beside = with_suffix(path, sidecar.suffix);
    auto kind = candidate_file_kind(beside, sidecar.label);
    // A sidecar that exists but is not a regular file fails the whole check; an absent one is
    // passed over.
    if (!kind) return std::unexpected(kind.error());
    if (!*kind) continue;
    if (auto copied = copy_bounded(beside, with_suffix(copy, sidecar.suffix), sidecar_copy_limit); !copied) {
      return std::unexpected(quorvel_core::fill(texts::sidecar_copy_failed, copied.error()));
    }
  }
  // The limits must hold for what was copied and still hold for the files that were given.
  if (auto limits = check_sidecar_limits(copy); !limits) return std::unexpected(limits.error());
  // This catches a writer active during the copy: a WAL that was empty at first and has grown to
  // 4152 bytes by now gets the candidate refused, even if the copy looked fine.
  if (auto limits = check_sidecar_limits(path); !limits) return std::unexpected(limits.error());
  return describe_copy(path, copy);
}

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0x3a becomes "3a" and a 32-byte digest gives 64 characters.
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0x0f]);
  }
  return out;
}

}  // namespace

// The cheap checks on the given file run before anything is created, and their errors are returned
// as they are. Failures from the folder onwards are wrapped in the "unusable" text.
Result<RecoveryCandidate> preview_recovery(const Path& path) {
  auto kind = candidate_file_kind(path, texts::main_database_label);
  if (!kind) return std::unexpected(kind.error());
  if (!*kind) return std::unexpected(std::string(texts::not_a_database));
  if (auto limits = check_sidecar_limits(path); !limits) return std::unexpected(limits.error());

  auto folder = create_check_folder();
  if (!folder) return std::unexpected(quorvel_core::fill(texts::candidate_unusable, folder.error()));
  auto checked = check_in_copy(path, *folder);
  // The folder is removed whether or not the check passed, and both outcomes go into the result.
  auto result = combine_cleanup(std::move(checked), remove_private_folder(*folder), *folder);
  if (!result) return std::unexpected(quorvel_core::fill(texts::candidate_unusable, result.error()));
  return result;
}

// Absent sidecars pass. A WAL of 32 bytes passes and one of 33 is refused; a rollback journal must
// be empty, so a single byte is enough to refuse it. The SHM file has a plain size cap, as it is
// an index of the WAL and holds no data of its own.
Result<void> check_sidecar_limits(const Path& path) {
  for (const Sidecar& sidecar : sidecars) {
    auto kind = candidate_file_kind(with_suffix(path, sidecar.suffix), sidecar.label);
    if (!kind) return std::unexpected(kind.error());
    if (!*kind) continue;
    // The first star unwraps the result, the second the optional size.
    const std::uint64_t size = **kind;
    if (sidecar.suffix == "-shm") {
      if (size > shm_limit) return std::unexpected(std::string(texts::shm_too_large));
    } else if (size > (sidecar.suffix == "-wal" ? wal_header_limit : 0)) {
      return std::unexpected(quorvel_core::fill(texts::sidecar_not_standalone, sidecar.label));
    }
  }
  return {};
}

// Makes the file's contents durable, but not its name: the caller must still sync the folder, as
// the sidecar restore does after its rename.
Result<void> copy_file_durable(const Path& source, const Path& destination) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(io_error());
  UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      quorvel_store::private_file_mode));
  // Returning here leaves an existing destination alone. Past this point the file was created by
  // this call, which is why the cleanup below may delete it.
  if (!out) return std::unexpected(io_error());

  Result<void> copied;
  const CopyResult result = copy_through(in.get(), out.get(), UINT64_MAX);
  if (result.stop != CopyStop::done) {
    copied = std::unexpected(io_error(result.error));
  } else {
    int error = 0;
    while (::fsync(out.get()) != 0) {
      if (errno != EINTR) {
        error = errno;
        break;
      }
    }
    // Closing can still report a failed write, so it counts as part of the copy. It is skipped
    // after a failed fsync, which keeps the first error as the one reported.
    if (error == 0 && !out.close()) error = errno;
    if (error != 0) copied = std::unexpected(io_error(error));
  }
  if (copied) return {};
  out.reset();
  if (auto removed = remove_file_if_present(destination); !removed) {
    return std::unexpected(quorvel_core::fill(texts::durable_copy_cleanup_failed, copied.error(), removed.error()));
  }
  return copied;
}

// Syncing a folder makes creations, renames and removals inside it durable. The settlement relies
// on this before it deletes its journal.
Result<void> sync_dir(const Path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_error());
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return std::unexpected(io_error());
  }
  if (!fd.close()) return std::unexpected(io_error());
  return {};
}

Result<std::string> sha256_file(const Path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_error());
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  // The file is hashed block by block, so memory use does not grow with the size of the database.
  std::vector<unsigned char> buffer(hash_block);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error());
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(n));
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&state, digest.data());
  return hex(digest.data(), digest.size());
}

// The content flag of an error tells the settlement what it may do: true means the database is
// missing or unreadable as a library and may be rolled back, false means the check itself failed
// and says nothing about the database.
std::expected<RecoveryCandidate, LiveCheckError> inspect_live_database(const Path& path) {
  const auto failed = [](bool content, std::string_view message) {
    return std::unexpected(LiveCheckError{content, quorvel_core::fill(texts::candidate_unusable, message)});
  };
  // A database that is not there at all needs no copy to be judged, so an undo works even without a
  // temporary folder.
  struct stat st {};
  // Other stat errors fall through to the copy, whose failures carry a false content flag.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return failed(true, quorvel_core::fill(texts::live_copy_failed, io_error(ENOENT)));
  }
  auto folder = create_check_folder();
  if (!folder) return failed(false, folder.error());

  const Path copy = *folder / path.filename();
  // The lambda lets each step return early while the cleanup below still runs.
  std::expected<RecoveryCandidate, LiveCheckError> result = [&]() -> std::expected<RecoveryCandidate, LiveCheckError> {
    if (auto copied = copy_bounded(path, copy, UINT64_MAX); !copied) {
      return std::unexpected(LiveCheckError{false, quorvel_core::fill(texts::live_copy_failed, copied.error())});
    }
    for (const Sidecar& sidecar : sidecars) {
      const Path beside = with_suffix(path, sidecar.suffix);
      std::error_code ec;
      // Unlike for a candidate, a sidecar that is absent or not regular is skipped and no size
      // limit applies: a live WAL may hold commits that have not reached the main file yet.
      if (!std::filesystem::is_regular_file(beside, ec)) continue;
      if (auto copied = copy_bounded(beside, with_suffix(copy, sidecar.suffix), UINT64_MAX); !copied) {
        return std::unexpected(
            LiveCheckError{false, quorvel_core::fill(texts::live_sidecar_copy_failed, copied.error())});
      }
    }
    auto commands = quorvel_store::Store::read_snapshot(copy, snapshot_command_limit);
    // The copy is complete here, so failing to read it is put down to the database; the other
    // failures in this lambda are not.
    if (!commands) return std::unexpected(LiveCheckError{true, commands.error()});
    auto size = size_of(copy);
    if (!size) return std::unexpected(LiveCheckError{false, size.error()});
    auto digest = sha256_file(copy);
    if (!digest) return std::unexpected(LiveCheckError{false, digest.error()});
    return RecoveryCandidate{path, commands->size(), *size, *digest};
  }();

  if (auto cleanup = remove_private_folder(*folder); !cleanup) {
    // A good database whose folder could not be removed becomes an error with a false content
    // flag, so the settlement stops instead of rolling it back.
    if (result) return failed(false, cleanup_failed_after_success(*folder, cleanup.error()));
    return failed(result.error().content,
                  cleanup_failed_after_failure(result.error().message, *folder, cleanup.error()));
  }
  if (!result) return failed(result.error().content, result.error().message);
  return result;
}

}  // namespace quorvel_runtime::recovery
