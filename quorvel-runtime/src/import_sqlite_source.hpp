#pragma once
// Own SQLite backups and exports are imported from a private copy: SQLite never opens the user's file, a
// database still in use (it has companion files) is refused, and the file finally read must be the very file the
// user picked, from the first open to the end of the copy.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_core/unique_fd.hpp"

namespace quorvel_runtime::import {

std::expected<bool, std::string> same_identity(int a, int b);
std::expected<void, std::string> ensure_same_identity(int a, int b);
std::expected<void, std::string> reject_sidecars(const std::filesystem::path& source);

// The second, checked descriptor of a source already opened as `first`; refuses links, other file kinds, a file
// replaced in between and the live library.
std::expected<quorvel_core::UniqueFd, std::string> pin_sqlite_source(const std::filesystem::path& source, int first,
                                                                     const std::filesystem::path& live_db);

std::expected<std::vector<quorvel_core::Command>, std::string> read_sqlite_source(const std::filesystem::path& source,
                                                                                  int pinned);

}  // namespace quorvel_runtime::import
