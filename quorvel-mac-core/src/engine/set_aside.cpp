/*
 * Moves a file to a free, time-stamped name beside it, trying numbered variants until the rename
 * succeeds or fails for a reason other than a taken name.
 */
#include "engine/set_aside.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <string>

#include "quorvel_mac_core/logging.hpp"

namespace quorvel_mac_core::files {

std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path) {
  const std::string base = path.string() + ".bad-" + logging::utc_stamp();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string target = attempt == 0 ? base : base + "." + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    // Another suffix helps only when the name is taken.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quorvel_mac_core::files
