// Copies of the open library: the verified backups of the library service and the copy taken before an upgrade.

#include <sqlite3.h>

#include "internal.hpp"
#include "quorvel_store/backup_names.hpp"
#include "quorvel_store/copy_files.hpp"
#include "quorvel_store/private_files.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

SqlResult<void> online_copy(Connection& source, const std::filesystem::path& target, bool refuse_links) {
  int flags = read_write_flags() | (refuse_links ? SQLITE_OPEN_NOFOLLOW : 0);
  if (auto made = create_private_file(target); made) {
    return std::unexpected(SqlError{SQLITE_CANTOPEN, made.message()});
  }
  auto dest = Connection::open(file_uri(target), flags);
  if (!dest) return std::unexpected(dest.error());
  if (auto set = dest->exec(cache_pragma(copy_cache_kib)); !set) return std::unexpected(set.error());

  sqlite3_backup* copy = sqlite3_backup_init(dest->handle(), "main", source.handle(), "main");
  if (copy == nullptr) return std::unexpected(dest->last_error());
  int rc = SQLITE_OK;
  do {
    rc = sqlite3_backup_step(copy, backup_pages_per_step);
  } while (rc == SQLITE_OK);
  // A busy or locked step ends the copy: it only happens when another connection holds the library, and
  // waiting here would stall the writer thread.
  sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE) {
    return std::unexpected(SqlError{rc & 0xff, (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED
                                                   ? sqlite3_errstr(rc)
                                                   : dest->last_error().message});
  }

  // The copy carries the library's WAL mode in its header; in rollback mode it is one file that needs no
  // sidecars to be complete, whoever opens it next.
  auto mode = dest->check("PRAGMA journal_mode=DELETE");
  if (!mode) return std::unexpected(mode.error());
  if (*mode != "delete") return std::unexpected(SqlError{SQLITE_ERROR, "journal mode stayed " + *mode});
  return {};
}

namespace {

// Writes the copy at `partial` and runs the integrity check on it; the check's connection is closed on return.
Result<void> write_checked_copy(Connection& source, const std::filesystem::path& partial) {
  if (auto copied = online_copy(source, partial, true); !copied) return sql_failure(copied);
  auto check_db = Connection::open(file_uri(partial), read_write_flags() | SQLITE_OPEN_NOFOLLOW);
  if (!check_db) return sql_failure(check_db);
  if (auto set = check_db->exec(cache_pragma(copy_cache_kib)); !set) return sql_failure(set);
  auto verdict = check_db->check("PRAGMA integrity_check");
  if (!verdict) return sql_failure(verdict);
  if (*verdict != "ok") return std::unexpected(texts::fill(texts::backup_check_failed, *verdict));
  return {};
}

}  // namespace

Result<void> Store::backup(const std::filesystem::path& target) {
  // Anything at the name is refused, a dangling symbolic link included: the copy never writes through a link.
  std::error_code ec;
  auto status = std::filesystem::symlink_status(target, ec);
  if (!ec && status.type() != std::filesystem::file_type::not_found) {
    return std::unexpected(std::string(texts::backup_target_exists));
  }
  if (target.has_parent_path()) {
    if (auto made = env_.create_directories(target.parent_path()); made) return std::unexpected(made.message());
  }
  // Only a checked copy takes the target's name; anything else is removed, a stale attempt at the name first.
  const std::filesystem::path partial = unfinished_copy_path(target);
  discard_copy(partial);
  auto written = write_checked_copy(db_, partial);
  if (written) {
    if (auto published = publish_copy(partial, target); published) {
      written = std::unexpected(published == std::errc::file_exists ? std::string(texts::backup_target_exists)
                                                                    : published.message());
    }
  }
  if (!written) discard_copy(partial);
  return written;
}

}  // namespace quorvel_store
