#pragma once
// Guards that keep an empty library from costing the commands its backups still hold: a zero-byte quorvel.db
// (what a failed copy, a sync tool or a full disk leaves) is not taken for a new library while a backup holds
// commands, and trimming keeps the newest such backup while the library itself holds none.

#include <filesystem>

namespace quorvel_runtime {

// A backup that the recovery window offers (it passes the recovery check) holding at least one command.
bool offers_commands(const std::filesystem::path& backup);

// The library file is an empty regular file (nothing in a WAL beside it either) and one of the backups the
// recovery window would list offers commands.
bool empty_library_hides_backed_up_commands(const std::filesystem::path& database,
                                            const std::filesystem::path& backups_dir);

}  // namespace quorvel_runtime
