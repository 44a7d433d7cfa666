// Reading and copying whole files through close-on-exec descriptors.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace quorvel_mac_core::files {

enum class ReadOutcome { ok, missing, unreadable, too_large };

// Appends the bytes of a regular file to `out`. Every file a bundle, a URL or a drop names goes through here:
// the file is opened without blocking, so a FIFO or a device put in its place cannot stall the caller, and
// anything but a regular file is unreadable, and a file longer than `max_bytes` too large (`out` is then
// unchanged).
// Symbolic links are followed.
ReadOutcome read_file(const std::filesystem::path& path, std::string& out,
                      std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// Copies a file into a new file (never replacing one), flushed to disk; false on any failure.
bool copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorvel_mac_core::files
