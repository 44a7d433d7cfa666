#pragma once
// The small file operations that the library restore, the read-only checks of backup candidates and the import
// of SQLite files share. Failures are finished sentences or the operating system's error text; nothing throws
// and nothing keeps state between calls except the stamp counter.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_core/unique_fd.hpp"

namespace quorvel_runtime::recovery {

using Path = std::filesystem::path;
template <class T>
using Result = std::expected<T, std::string>;

// Nanoseconds since the Unix epoch × 1,000,000 + a process-wide counter modulo 1,000,000, in decimal: unique
// within the process unless the clock goes back.
std::string recovery_stamp();

// A read-only descriptor whose later reads see the file that was checked, whatever is moved onto the path.
Result<quorvel_core::UniqueFd> open_candidate(const Path& path);

// Whether the file now at `path` is the file behind `fd` (same device and inode). A missing path is false.
Result<bool> file_identity(int fd, const Path& path);

Result<void> remove_file_if_present(const Path& path);

// Creates the file exclusively, writes and flushes it; a failed write leaves no file behind.
Result<void> write_new_file(const Path& path, std::string_view bytes);

// Copies `source` into a new file `destination` through one 64 KiB buffer, refusing more than `limit` bytes.
Result<void> copy_bounded(const Path& source, const Path& destination, std::uint64_t limit);
// The same from an already open descriptor (read from its current position).
Result<void> copy_bounded_from(int source_fd, const Path& destination, std::uint64_t limit);

// The copy loop under both bounded copies: reads `in` to its end through one 64 KiB buffer into `out`, stopping
// as soon as more than `limit` bytes have come.
enum class CopyStop { done, io_error, over_limit, overflow };
struct CopyResult {
  CopyStop stop = CopyStop::done;
  int error = 0;  // errno of an io_error
};
CopyResult copy_through(int in, int out, std::uint64_t limit);

// Absent (nullopt) or a regular file with its size; anything else is refused. The label names the file.
Result<std::optional<std::uint64_t>> candidate_file_kind(const Path& path, std::string_view label);
Result<bool> preserved_file_present(const Path& path);
Result<bool> journal_present(const Path& path);

// The result of a read-only check, merged with the outcome of deleting its private folder.
template <class T>
Result<T> combine_cleanup(Result<T> result, const Result<void>& cleanup, const Path& folder);

// Deletes a private folder with everything in it, without following links.
Result<void> remove_private_folder(const Path& folder);

// The messages `combine_cleanup` builds; kept apart so the template stays in the header.
std::string cleanup_failed_after_success(const Path& folder, std::string_view error);
std::string cleanup_failed_after_failure(std::string_view check_error, const Path& folder, std::string_view error);

template <class T>
Result<T> combine_cleanup(Result<T> result, const Result<void>& cleanup, const Path& folder) {
  if (cleanup) return result;
  if (result) return std::unexpected(cleanup_failed_after_success(folder, cleanup.error()));
  return std::unexpected(cleanup_failed_after_failure(result.error(), folder, cleanup.error()));
}

}  // namespace quorvel_runtime::recovery
