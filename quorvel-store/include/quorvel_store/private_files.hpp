#pragma once
// The data folder holds the whole library (targets, arguments, environment): what the engine creates there is
// for its owner alone. Folders are made 0700 and files 0600; what already exists keeps the mode it has, so a
// user who opened a folder up on purpose is not overruled.

#include <filesystem>
#include <system_error>

namespace quorvel_store {

inline constexpr unsigned private_folder_mode = 0700;
inline constexpr unsigned private_file_mode = 0600;

// Creates `dir` and any missing ancestors with mode 0700; an existing folder is left as it is. No error when it
// exists already.
std::error_code create_private_directories(const std::filesystem::path& dir);

// Creates an empty file with mode 0600 unless something exists at the name already (no error then), for SQLite
// to fill: SQLite would create a new database 0644, and its -wal and -shm files take the mode of the database.
// A symbolic link at the name is never followed.
std::error_code create_private_file(const std::filesystem::path& file);

}  // namespace quorvel_store
