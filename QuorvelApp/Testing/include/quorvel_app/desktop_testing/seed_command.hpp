#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace quorvel_app::desktop_testing {

// Saves one enabled command `alias`, titled `title`, that opens the folder `target` (made when missing), in the
// library of `dataDir` through the engine, before the program starts. Answers the command's id, or why it was not
// saved.
std::expected<std::int64_t, std::string> seedFolderCommand(const std::filesystem::path& dataDir,
                                                           const std::string& alias, const std::string& title,
                                                           const std::filesystem::path& target);

}  // namespace quorvel_app::desktop_testing
