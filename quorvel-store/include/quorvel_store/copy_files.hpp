#pragma once
// How a copy in backups/ (of the library or of mac.db) is written so that a crash never leaves a torn copy under
// a copy's name: it is written and checked under `unfinished_copy_path(name)`, then `publish_copy` flushes it and
// renames it, and the next open sweeps what a cut-off copy left.

#include <filesystem>
#include <system_error>

namespace quorvel_store {

enum class PublishMode {
  keep_existing,  // a file that appeared at the name meanwhile is not overwritten (the library's stamped copies)
  replace,        // a copy of the same name replaces the older one (mac.db's copies, stamped to the second)
};

// Flushes the finished copy at `partial`, renames it to `target` and flushes the folder.
std::error_code publish_copy(const std::filesystem::path& partial, const std::filesystem::path& target,
                             PublishMode mode = PublishMode::keep_existing);
// Removes an unfinished copy and SQLite's files beside it.
void discard_copy(const std::filesystem::path& partial);
// Removes what cut-off copies left in `backups`: every unfinished copy's name, and SQLite's journal, WAL and
// shared-memory files beside one; and the trimmed copies still under their discarded names. Finished copies, the files
// beside them and every other name stay, and a `backups` that is a symbolic link is left alone.
void remove_unfinished_copies(const std::filesystem::path& backups);

}  // namespace quorvel_store
