// Opening the library: create or upgrade to the current schema, copying an old file aside before it changes.

#include <sqlite3.h>

#include <optional>
#include <string>

#include "internal.hpp"
#include "quorvel_store/backup_names.hpp"
#include "quorvel_store/copy_files.hpp"
#include "quorvel_store/private_files.hpp"
#include "quorvel_store/texts.hpp"
#include "schema.hpp"

namespace quorvel_store {

// The order matters: leftovers are cleared, an older file is copied, an unknown version is
// refused, and only then are the journal mode and schema changed.
Result<Store> Store::open(const std::filesystem::path& path, StoreEnv env) {
  if (path.has_parent_path()) {
    if (auto made = env.create_directories(path.parent_path()); made) return std::unexpected(made.message());
  }
  const std::filesystem::path backups = path.parent_path() / "backups";
  remove_unfinished_copies(backups);
  // Comes before the connection, whose flags would otherwise let SQLite create the file itself.
  if (auto made = create_private_file(path); made) return std::unexpected(made.message());
  auto db = Connection::open(file_uri(path), read_write_flags());
  if (!db) return sql_failure(db);

  auto old_version = db->user_version();
  if (!old_version) return sql_failure(old_version);
  // A new SQLite file has version 0 and nothing worth copying. Versions outside the known range
  // are not copied either; they are refused further down.
  if (*old_version >= 1 && *old_version < current_schema_version) {
    const std::filesystem::path copy = backups / upgrade_copy_name(*old_version, env.now_nanos());
    if (auto made = env.create_directories(backups); made) {
      return std::unexpected(texts::fill(texts::upgrade_backup_failed, made.message()));
    }
    // Written under the unfinished name and renamed by publish_copy. If either step fails, the
    // partial file is discarded and the library is not upgraded.
    const std::filesystem::path partial = unfinished_copy_path(copy);
    std::optional<std::string> failure;
    if (auto copied = online_copy(*db, partial, false); !copied) {
      failure = copied.error().message;
    } else if (auto published = publish_copy(partial, copy); published) {
      failure = published.message();
    }
    if (failure) {
      discard_copy(partial);
      return std::unexpected(texts::fill(texts::upgrade_backup_failed, *failure));
    }
  }

  if (auto set = db->set_busy_timeout(busy_timeout_ms); !set) return sql_failure(set);
  if (auto set = db->exec(cache_pragma(library_cache_kib)); !set) return sql_failure(set);
  auto version = db->user_version();
  if (!version) return sql_failure(version);
  // No version below 0 was ever written by Quorvel; such a file is refused as untouched as a newer one.
  if (*version > current_schema_version || *version < 0) return std::unexpected(std::string(texts::newer_schema));
  // Kept after the version check because switching to WAL writes to the file, and before
  // initialize because these settings cannot be changed inside a transaction. WAL mode stays with
  // the file; the other two hold for this connection only.
  if (auto set = db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"); !set) {
    return sql_failure(set);
  }
  if (*version < current_schema_version) {
    if (auto upgraded = initialize(*db, *version); !upgraded) return std::unexpected(upgraded.error());
  }

  // Runs after the upgrade, so it covers the upgraded tables as well. SQLite answers "ok" when it
  // finds nothing wrong.
  auto verdict = db->check("PRAGMA quick_check");
  if (!verdict) return sql_failure(verdict);
  if (*verdict != "ok") return std::unexpected(texts::fill(texts::check_failed, *verdict));
  return Store(std::move(*db), std::move(env));
}

// Step n leads from version n to n + 1: with a current version of 5, a file at 3 runs steps 3 and
// 4, and a new file starts at 0. All steps share one transaction.
Result<void> Store::initialize(Connection& db, std::int64_t from_version) {
  auto tx = Transaction::begin(db);
  if (!tx) return sql_failure(tx);
  for (std::int64_t step = from_version; step < current_schema_version; ++step) {
    if (auto done = run_upgrade_step(db, step); !done) return done;
  }
  if (auto set = db.exec("PRAGMA user_version=" + std::to_string(current_schema_version)); !set) {
    return sql_failure(set);
  }
  if (auto done = tx->commit(); !done) return sql_failure(done);
  return {};
}

Result<std::vector<Command>> Store::load() { return load_commands(db_); }

}  // namespace quorvel_store
