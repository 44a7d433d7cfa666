#pragma once
// Helpers shared by the store's source files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "quorvel_store/store.hpp"

namespace quorvel_store {

inline constexpr std::int64_t max_revision = 9223372036854775806;  // one below the largest signed 64-bit value
inline constexpr int busy_timeout_ms = 2000;
inline constexpr int backup_pages_per_step = 100;
// Page caches in KiB. The library connection keeps what a save touches; a copy being written or checked reads
// each page about once, so a cache would only hold memory.
inline constexpr int library_cache_kib = 512;
inline constexpr int copy_cache_kib = 128;
inline std::string cache_pragma(int kib) { return "PRAGMA cache_size=-" + std::to_string(kib); }

// A "file:" URI naming `path` exactly (every byte outside the unreserved set escaped), with optional query.
std::string file_uri(const std::filesystem::path& path, std::string_view query = {});

// Open flags of the store's own read-write connections (and of backup targets).
int read_write_flags();

// SQLite's message text of an SqlResult failure; a full disk is told to the user in their language.
std::string sql_failure_text(const SqlError& error);
template <class T>
std::unexpected<std::string> sql_failure(const SqlResult<T>& failed) {
  return std::unexpected(sql_failure_text(failed.error()));
}

// Copies the main database of `source` into `target` with the online backup interface, 100 pages per step,
// then switches the copy to rollback journaling so it is one self-contained file. `refuse_links` opens the
// target without following a symbolic link.
SqlResult<void> online_copy(Connection& source, const std::filesystem::path& target, bool refuse_links);

// Replaces the alias rows of command `id`, inside the caller's transaction.
Result<void> write_aliases(Connection& db, std::int64_t id, const Command& command);

// Inserts (id 0) or updates (under `revision`) one commands row from `command` as the writers store it; the
// statement's own failure is returned with its SQLite code so callers can tell a constraint from the rest.
SqlResult<void> write_command_row(Connection& db, const Command& command, bool insert);

// The writes of a review plan, inside the caller's transaction: the new ids, in the order of `inserts`.
Result<std::vector<std::int64_t>> write_plan(Connection& db, const std::vector<Command>& expected,
                                             const std::vector<Command>& inserts,
                                             const std::vector<Command>& overwrites, bool replace_all);

}  // namespace quorvel_store
