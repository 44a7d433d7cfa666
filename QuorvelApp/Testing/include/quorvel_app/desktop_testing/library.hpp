#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app::desktop_testing {

// The command library of a data folder, written and read through the engine while the program is not running.

// Saves one enabled command `alias`, titled `title`, that opens the folder `target` (made when missing), in the
// library of `dataDir`. Answers the command's id, or why it was not saved.
std::expected<std::int64_t, std::string> seedFolderCommand(const std::filesystem::path& dataDir,
                                                           const std::string& alias, const std::string& title,
                                                           const std::filesystem::path& target);

// Every command of the library of `dataDir`, as the engine lists them (objects with "id", "alias", "title", …), or
// why they could not be read.
std::expected<nlohmann::json, std::string> libraryCommands(const std::filesystem::path& dataDir);

// Writes `file` as the app's own command export holding one enabled "open" command per alias, titled as its alias
// and opening /tmp/<alias>, for a run to import.
void writeCommandExport(const std::filesystem::path& file, const std::vector<std::string>& aliases);

}  // namespace quorvel_app::desktop_testing
