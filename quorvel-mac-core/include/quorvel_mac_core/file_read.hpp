// Reading and copying whole files through close-on-exec descriptors.
#pragma once

#include <filesystem>
#include <string>

namespace quorvel_mac_core::files {

enum class ReadOutcome { ok, missing, unreadable };

// Appends the file's bytes to `out`.
ReadOutcome read_file(const std::filesystem::path& path, std::string& out);

// Copies a file into a new file (never replacing one), flushed to disk; false on any failure.
bool copy_new_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorvel_mac_core::files
