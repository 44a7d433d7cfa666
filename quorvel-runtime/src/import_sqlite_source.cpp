/*
 * Reads commands out of an SQLite file without letting SQLite touch the original.
 * pin_sqlite_source opens the file a second time and proves it is the one opened first;
 * read_sqlite_source then copies it through that descriptor into a new private folder, reads the
 * copy and removes the folder. Companion files and the file's identity are checked again between
 * these steps, because the path may change at any moment. The caller must keep the pinned
 * descriptor open throughout, as every identity check compares against it.
 */
#include "import_sqlite_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "import_texts.hpp"
#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_runtime/import.hpp"
#include "quorvel_runtime/recovery_files.hpp"
#include "quorvel_store/store.hpp"

namespace quorvel_runtime::import {
namespace {

namespace fs = std::filesystem;
using quorvel_core::UniqueFd;
template <class T>
using Result = std::expected<T, std::string>;

// Process id and clock separate processes and runs; the counter separates calls that fall on the
// same clock reading. The name is not reserved: mkdir in read_sqlite_source fails if it is already
// taken.
fs::path new_private_folder_name() {
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t n = counter.fetch_add(1);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long nanos =
      since_epoch.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / ("quorvel-import-preview-" + std::to_string(::getpid()) + "-" + std::to_string(nanos) + "-" +
                 std::to_string(n));
}

// Copies the pinned source into the private snapshot, flushed to disk.
Result<void> copy_snapshot(int pinned, const fs::path& snapshot) {
  // O_EXCL and O_NOFOLLOW demand a new file, so nothing already present under that name, link or
  // file, is written through. Mode 0600 limits it to the owner.
  UniqueFd out(::open(snapshot.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out) return std::unexpected(quorvel_core::fill(texts::sqlite_copy_create_failed, io_error()));
  // The copy must hold the file from its first byte, wherever earlier use left the descriptor's
  // position.
  if (::lseek(pinned, 0, SEEK_SET) < 0)
    return std::unexpected(quorvel_core::fill(texts::sqlite_copy_failed, io_error()));
  const recovery::CopyResult copied = recovery::copy_through(pinned, out.get(), max_import_bytes);
  switch (copied.stop) {
    case recovery::CopyStop::done: break;
    case recovery::CopyStop::io_error:
      return std::unexpected(quorvel_core::fill(texts::sqlite_copy_failed, io_error(copied.error)));
    // read_sqlite_source has already checked the size, so reaching the limit here means that the
    // file grew in the meantime.
    case recovery::CopyStop::over_limit:
    case recovery::CopyStop::overflow: return std::unexpected(std::string(texts::sqlite_grew));
  }
  if (::fsync(out.get()) != 0) return std::unexpected(quorvel_core::fill(texts::sqlite_sync_failed, io_error()));
  // Closed by hand because close can still report a write error, which the destructor could not
  // return.
  if (!out.close()) return std::unexpected(quorvel_core::fill(texts::sqlite_sync_failed, io_error()));
  return {};
}

// The order matters: copy, look for companions, confirm that the path still leads to the pinned
// file, and only then parse the copy. The caller removes the folder, so each early return here may
// leave the snapshot behind.
Result<std::vector<quorvel_core::Command>> read_in_private_folder(const fs::path& source, int pinned,
                                                                  const fs::path& folder) {
  const fs::path snapshot = folder / "snapshot.sqlite";
  if (auto copied = copy_snapshot(pinned, snapshot); !copied) return std::unexpected(copied.error());
  if (auto sidecars = reject_sidecars(source); !sidecars) return std::unexpected(sidecars.error());
  // Opens the path afresh to learn which file it names now. If another file was renamed over it
  // during the copy, the identities differ and the snapshot is not used.
  UniqueFd again(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!again) return std::unexpected(quorvel_core::fill(texts::sqlite_source_gone, io_error()));
  auto same = same_identity(pinned, again.get());
  if (!same) return std::unexpected(same.error());
  if (!*same) return std::unexpected(std::string(texts::sqlite_changed_during_copy));
  auto commands = quorvel_store::Store::read_snapshot(snapshot, max_import_commands);
  if (!commands) return std::unexpected(commands.error());
  // A companion that appeared since the last look means a program has started using the database,
  // so the commands already read are discarded.
  if (auto sidecars = reject_sidecars(source); !sidecars) return std::unexpected(sidecars.error());
  return commands;
}

}  // namespace

// Inode numbers are unique only within one device, so both values must match. Both files are held
// open, so an inode number cannot be freed and reused between the two calls.
Result<bool> same_identity(int a, int b) {
  struct stat sa {
  }, sb{};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return std::unexpected(io_error());
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result<void> ensure_same_identity(int a, int b) {
  auto same = same_identity(a, b);
  if (!same) return std::unexpected(same.error());
  if (!*same) return std::unexpected(std::string(texts::sqlite_changed_before_pin));
  return {};
}

// The suffix is added to the full name, so for `backup.db` this looks for `backup.db-wal`,
// `backup.db-shm` and `backup.db-journal`. lstat also finds a dangling link, and only ENOENT
// counts as absent; any other failure refuses the source, since presence cannot be ruled out.
Result<void> reject_sidecars(const fs::path& source) {
  static constexpr std::pair<std::string_view, std::string_view> sidecars[] = {
      {"-wal", "WAL"}, {"-shm", "SHM"}, {"-journal", "journal"}};
  for (const auto& [suffix, label] : sidecars) {
    const std::string path = source.string() + std::string(suffix);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0)
      return std::unexpected(quorvel_core::fill(texts::sqlite_sidecar_present, label));
    if (errno != ENOENT)
      return std::unexpected(quorvel_core::fill(texts::sqlite_sidecar_unreadable, label, io_error()));
  }
  return {};
}

// lstat looks at the path itself, so a symbolic link is refused even if it leads to a regular
// file. The open that follows goes by path again, hence the comparison with `first` afterwards.
Result<UniqueFd> pin_sqlite_source(const fs::path& source, int first, const fs::path& live_db) {
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0)
    return std::unexpected(quorvel_core::fill(texts::sqlite_identity_unreadable, io_error()));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(texts::sqlite_not_regular));
  // Non-blocking, so that a pipe swapped in after the check cannot hang the preview.
  UniqueFd pinned(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!pinned) return std::unexpected(quorvel_core::fill(texts::sqlite_cannot_pin, io_error()));
  if (auto same = ensure_same_identity(first, pinned.get()); !same) return std::unexpected(same.error());
  auto live = recovery::file_identity(pinned.get(), live_db);
  if (!live) return std::unexpected(live.error());
  if (*live) return std::unexpected(std::string(texts::live_database));
  return pinned;
}

Result<std::vector<quorvel_core::Command>> read_sqlite_source(const fs::path& source, int pinned) {
  if (auto sidecars = reject_sidecars(source); !sidecars) return std::unexpected(sidecars.error());
  struct stat st {};
  if (::fstat(pinned, &st) != 0) return std::unexpected(io_error());
  if (static_cast<std::uint64_t>(st.st_size) > max_import_bytes)
    return std::unexpected(std::string(texts::sqlite_too_large));

  const fs::path folder = new_private_folder_name();
  if (::mkdir(folder.c_str(), 0700) != 0)
    return std::unexpected(quorvel_core::fill(texts::sqlite_folder_failed, io_error()));
  // The result is held instead of returned, so that the folder is removed after failure as well as
  // success. Nothing between mkdir and the removal may return early.
  Result<std::vector<quorvel_core::Command>> result = read_in_private_folder(source, pinned, folder);

  auto removed = recovery::remove_private_folder(folder);
  if (!removed) {
    if (!result) {
      return std::unexpected(
          quorvel_core::fill(texts::sqlite_cleanup_after_failure, result.error(), folder.string(), removed.error()));
    }
    // The commands were read, but they are withheld: the user is told where a copy of the data was
    // left behind.
    return std::unexpected(quorvel_core::fill(texts::sqlite_cleanup_after_success, folder.string(), removed.error()));
  }
  return result;
}

}  // namespace quorvel_runtime::import
