#pragma once
// Files of the data folder are replaced whole: a crash leaves either the old content or the new, never a mix.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel_core {

struct AtomicWriteOptions {
  std::string temp_suffix = ".tmp";  // the sibling name the content is written under first
  mode_t mode = 0644;                // permissions of the new file, independent of the umask
};

// Writes `bytes` to a sibling temporary file (created exclusively, never through a link), flushes it to disk,
// renames it over `target` and flushes the folder. On failure the target is untouched and the temporary file
// is removed; the error is an English description for logs, and errno is left as the failing step set it.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                       const AtomicWriteOptions& options = {});

}  // namespace quorvel_core
