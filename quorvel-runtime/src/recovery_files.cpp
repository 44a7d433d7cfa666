/*
 * Supplies the file operations that recovery is built on: bounded copies, exclusive creation,
 * status checks that do not follow links, and cleanup. A bounded copy checks the size, creates its
 * destination exclusively, moves the blocks, then flushes and closes; if it fails after creating
 * the file, it tries to delete it again. The status checks share one lstat helper and differ in
 * what they return and how they word an error. Apart from the counter behind the stamps, no state
 * is kept between calls.
 */
#include "quorvel_runtime/recovery_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "io_error.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_store/private_files.hpp"
#include "recovery_texts.hpp"

namespace quorvel_runtime::recovery {
namespace {

using quorvel_core::UniqueFd;

constexpr std::size_t copy_block = 65536;

// std::to_string has no 128-bit overload. Digits come out lowest first and go in at the front, so
// 120 is built as "0", "20", "120"; zero needs its own case because the loop would leave the text
// empty.
std::string u128_decimal(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

// Success means the contents have reached the disk and the close reported no error. If fsync
// fails, the descriptor stays open for the caller to reset.
Result<void> flush_and_close(UniqueFd& fd) {
  while (::fsync(fd.get()) != 0) {
    if (errno != EINTR) return std::unexpected(io_error());
  }
  if (!fd.close()) return std::unexpected(io_error());
  return {};
}

// A write may accept less than it was given: if 4096 of 65536 bytes are taken, the loop goes on
// with the remaining 61440. On failure errno is left for the caller to read.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An existing file or link at the path makes this fail. Nothing has been created then, so callers
// return without any cleanup.
Result<UniqueFd> create_exclusive(const Path& path) {
  UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, quorvel_store::private_file_mode));
  if (!fd) return std::unexpected(io_error());
  return fd;
}

// Looks at the path itself, never through a link: absent, or the status of a regular file.
enum class Kind { absent, regular, other, failed };
// The status is filled in for regular and other files, and the error is set for absent and failed
// ones.
Kind regular_file_status(const Path& path, struct stat& st, int& error) {
  if (::lstat(path.c_str(), &st) != 0) {
    error = errno;
    return error == ENOENT ? Kind::absent : Kind::failed;
  }
  return S_ISREG(st.st_mode) ? Kind::regular : Kind::other;
}

// Takes over the destination descriptor. The path must name the file that this descriptor created,
// because it is deleted when the copy fails.
Result<void> copy_blocks(int source, UniqueFd destination, const Path& destination_path, std::uint64_t limit) {
  const CopyResult result = copy_through(source, destination.get(), limit);
  Result<void> copied;
  switch (result.stop) {
    case CopyStop::done: copied = flush_and_close(destination); break;
    case CopyStop::io_error: copied = std::unexpected(io_error(result.error)); break;
    case CopyStop::over_limit:
      copied = std::unexpected(quorvel_core::fill(texts::candidate_grew, std::to_string(limit)));
      break;
    case CopyStop::overflow: copied = std::unexpected(std::string(texts::size_overflow)); break;
  }
  if (copied) return {};
  // Closed before the removal, so that the open descriptor does not keep the deleted file's space
  // in use.
  destination.reset();
  if (auto removed = remove_file_if_present(destination_path); !removed) {
    // Both errors are reported, since a partial file may now be left behind.
    return std::unexpected(quorvel_core::fill(texts::copy_cleanup_failed, copied.error(), removed.error()));
  }
  return copied;
}

}  // namespace

// Copies from the source's current position to its end. The limit is inclusive: with a limit of
// 100, a file of 100 bytes is done and one of 101 is over the limit. Earlier blocks may already be
// written when it stops, so the caller has to discard the output.
CopyResult copy_through(int in, int out, std::uint64_t limit) {
  std::vector<char> buffer(copy_block);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {CopyStop::io_error, errno};
    }
    if (n == 0) return {};
    const auto length = static_cast<std::uint64_t>(n);
    // Tested before adding, because a wrapped total would look small. With UINT64_MAX as the
    // limit, the test below could not catch it.
    if (total > UINT64_MAX - length) return {CopyStop::overflow, 0};
    total += length;
    // Tested before the write, so the destination does not receive more than the limit.
    if (total > limit) return {CopyStop::over_limit, 0};
    if (!write_all(out, buffer.data(), static_cast<std::size_t>(n))) return {CopyStop::io_error, errno};
  }
}

std::string recovery_stamp() {
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t n = counter.fetch_add(1);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before the epoch counts as zero, which keeps the conversion to unsigned from
  // producing a huge number.
  const auto nanos =
      since_epoch.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // The last six digits are left for the counter: 5 nanoseconds and counter 7 give 5000007. Calls
  // that read the same time therefore still differ, until the counter has gone round a million.
  // The product needs 128 bits, as today's nanoseconds times a million exceed 64.
  const unsigned __int128 value =
      static_cast<unsigned __int128>(static_cast<std::uint64_t>(nanos)) * 1000000u + (n % 1000000u);
  return u128_decimal(value);
}

// The open descriptor stays with this file even if the path is later renamed or replaced.
Result<UniqueFd> open_candidate(const Path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(quorvel_core::fill(texts::cannot_pin_candidate, io_error()));
  return fd;
}

// Tells whether the path still leads to the file held open by the descriptor; a path that is gone
// counts as no. Both files are open during the comparison, so an inode number cannot be freed and
// reused in between.
Result<bool> file_identity(int fd, const Path& path) {
  // Without O_NONBLOCK, opening a FIFO at this path would wait for a writer.
  UniqueFd current(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!current) {
    if (errno == ENOENT) return false;
    return std::unexpected(quorvel_core::fill(texts::live_identity_unreadable, io_error()));
  }
  struct stat held {
  }, now{};
  if (::fstat(fd, &held) != 0)
    return std::unexpected(quorvel_core::fill(texts::candidate_identity_unreadable, io_error()));
  if (::fstat(current.get(), &now) != 0)
    return std::unexpected(quorvel_core::fill(texts::live_status_unreadable, io_error()));
  return held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// A file that is already gone counts as removed, so a cleanup that was interrupted can be
// repeated.
Result<void> remove_file_if_present(const Path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(io_error());
  return {};
}

// The contents are flushed, but the new name is not: syncing the folder is up to the caller.
Result<void> write_new_file(const Path& path, std::string_view bytes) {
  auto fd = create_exclusive(path);
  if (!fd) return std::unexpected(fd.error());
  Result<void> written = write_all(fd->get(), bytes.data(), bytes.size()) ? flush_and_close(*fd)
                                                                          : Result<void>(std::unexpected(io_error()));
  if (written) return {};
  fd->reset();
  if (auto removed = remove_file_if_present(path); !removed) {
    return std::unexpected(quorvel_core::fill(texts::new_file_cleanup_failed, written.error(), removed.error()));
  }
  return written;
}

Result<void> copy_bounded_from(int source_fd, const Path& destination, std::uint64_t limit) {
  auto out = create_exclusive(destination);
  if (!out) return std::unexpected(out.error());
  return copy_blocks(source_fd, std::move(*out), destination, limit);
}

Result<void> copy_bounded(const Path& source, const Path& destination, std::uint64_t limit) {
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(io_error());
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(io_error());
  // Refuses an oversized file before the destination is created. The copy enforces the limit
  // again, since the source may grow after this look.
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    return std::unexpected(quorvel_core::fill(texts::candidate_too_large, std::to_string(limit)));
  }
  return copy_bounded_from(in.get(), destination, limit);
}

// An empty optional means absent, while an empty file gives a present size of 0. Callers must test
// the optional, not the number.
Result<std::optional<std::uint64_t>> candidate_file_kind(const Path& path, std::string_view label) {
  struct stat st {};
  int error = 0;
  switch (regular_file_status(path, st, error)) {
    case Kind::absent: return std::optional<std::uint64_t>();
    case Kind::regular: return std::optional<std::uint64_t>(static_cast<std::uint64_t>(st.st_size));
    case Kind::other: return std::unexpected(quorvel_core::fill(texts::candidate_not_regular, label));
    case Kind::failed: break;
  }
  return std::unexpected(quorvel_core::fill(texts::candidate_status_failed, label, io_error(error)));
}

Result<bool> preserved_file_present(const Path& path) {
  struct stat st {};
  int error = 0;
  switch (regular_file_status(path, st, error)) {
    case Kind::absent: return false;
    case Kind::regular: return true;
    case Kind::other: return std::unexpected(quorvel_core::fill(texts::preserved_not_regular, path.string()));
    case Kind::failed: break;
  }
  return std::unexpected(quorvel_core::fill(texts::preserved_status_failed, path.string(), io_error(error)));
}

// A link or folder in the journal's place is an error, not an absent journal, so an interrupted
// recovery is not mistaken for none.
Result<bool> journal_present(const Path& path) {
  struct stat st {};
  int error = 0;
  switch (regular_file_status(path, st, error)) {
    case Kind::absent: return false;
    case Kind::regular: return true;
    case Kind::other: return std::unexpected(std::string(texts::journal_not_regular));
    case Kind::failed: break;
  }
  return std::unexpected(quorvel_core::fill(texts::journal_status_failed, io_error(error)));
}

// A folder that does not exist counts as removed.
Result<void> remove_private_folder(const Path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // removes links themselves, never what they point to
  if (ec) return std::unexpected(ec.message());
  return {};
}

std::string cleanup_failed_after_success(const Path& folder, std::string_view error) {
  return quorvel_core::fill(texts::cleanup_failed, folder.string(), error);
}

// Keeps the check's own error next to the cleanup error, so the reason for the refusal is not lost
// behind the leftover folder.
std::string cleanup_failed_after_failure(std::string_view check_error, const Path& folder, std::string_view error) {
  return quorvel_core::fill(texts::check_and_cleanup_failed, check_error, folder.string(), error);
}

}  // namespace quorvel_runtime::recovery
