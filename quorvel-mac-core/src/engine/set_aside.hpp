// Keeping a damaged data file instead of deleting it: it is renamed beside itself, never over an earlier copy.
#pragma once

#include <filesystem>
#include <optional>

namespace quorvel_mac_core::files {

// Renames `path` to "<path>.bad-<UTC stamp>" (".1", ".2", … added while that name is taken); the new name, or
// nothing when the file could not be moved.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path);

}  // namespace quorvel_mac_core::files
