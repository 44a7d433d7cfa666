/*
 * Keeps the app cache, launch counts, habits, hidden items and command bindings in one SQLite
 * file. open_checked() prepares two connections: db_ does the writes and most reads, while reader_
 * serves only top_habit(), under its own mutex. Both are opened with SQLITE_OPEN_NOMUTEX, so
 * SQLite does no locking for them, and callers must keep the methods that use db_ from running at
 * the same time. Changes of several rows run in a transaction, and backup_to() copies the live
 * database into a checked file.
 */
#include "quorvel_mac_core/macdb.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <limits>

#include <nlohmann/json.hpp>
#include <quorvel_core/normalize.hpp>
#include <quorvel_core/utf8.hpp>
#include <quorvel_store/backup_names.hpp>
#include <quorvel_store/copy_files.hpp>
#include <quorvel_store/private_files.hpp>

#include "engine/macdb_texts.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::macdb {
namespace {

using sqlite::Statement;

// The upper limit for one sqlite3_backup_step; write_checked_copy() loops until no pages are left.
constexpr int kBackupPagesPerStep = 100;

// Run as a whole inside the transaction that open_checked() starts for a database at version 0.
// user_version is set last and is part of that transaction, so a start cut short leaves version 0
// and the next one creates the tables afresh. The CHECK clauses make a write with a negative count
// or an unknown role or source fail.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE app_cache (path TEXT PRIMARY KEY, key TEXT NOT NULL, bundle_id TEXT NOT NULL, file_stem TEXT NOT NULL, title TEXT NOT NULL, names_json TEXT NOT NULL, mtime_ns INTEGER NOT NULL, source TEXT NOT NULL CHECK (source IN ('scan', 'spotlight')));
CREATE TABLE item_usage (item_key TEXT PRIMARY KEY, launch_count INTEGER NOT NULL DEFAULT 0 CHECK (launch_count >= 0), last_launch_ms INTEGER NOT NULL DEFAULT 0 CHECK (last_launch_ms >= 0));
CREATE TABLE habits (query_norm TEXT NOT NULL, item_key TEXT NOT NULL, hits INTEGER NOT NULL DEFAULT 0 CHECK (hits >= 0), last_ms INTEGER NOT NULL DEFAULT 0 CHECK (last_ms >= 0), PRIMARY KEY (query_norm, item_key));
CREATE TABLE hidden_items (item_key TEXT PRIMARY KEY, title TEXT NOT NULL, hidden_ms INTEGER NOT NULL);
CREATE TABLE command_bindings (command_id INTEGER PRIMARY KEY, role TEXT NOT NULL CHECK (role IN ('app', 'open_with', 'in_terminal')), value TEXT NOT NULL);
CREATE INDEX habits_query ON habits (query_norm);
PRAGMA user_version = 1;
)sql";

std::unexpected<CoreError> db_error() { return std::unexpected(CoreError::from_sqlite()); }

std::uint64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// A plain cast would turn -1 into the largest 64-bit count.
std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// Runs a statement that returns no rows.
Result<void> run(const sqlite::Connection& db, std::string_view sql,
                 const std::function<bool(Statement&)>& bind = nullptr) {
  // A null `bind` means there are no parameters. A statement that yields a row counts as failed
  // here, since only SQLITE_DONE is accepted.
  Statement stmt(db, sql);
  if (!stmt.ok() || (bind && !bind(stmt)) || stmt.step() != SQLITE_DONE) return db_error();
  return {};
}

}  // namespace

// SQLite integers are signed, so 2^63 is stored as 2^63 - 1. Without the limit it would turn
// negative and break the CHECK clauses on times and hits.
std::int64_t clamp_ms(std::uint64_t ms) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(ms > kMax ? kMax : ms);
}

namespace {

// The primary codes SQLite gives for a file that is not a database or whose pages are damaged.
bool is_damage(const sqlite::Connection& db) {
  // The low byte is the primary code. An extended code such as 267 (SQLITE_CORRUPT_VTAB) gives 11,
  // SQLITE_CORRUPT.
  const int code = sqlite3_errcode(db.get()) & 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// No room for a write: SQLite's own verdict, or an I/O error whose system error says so (WAL mode grows its
// shared-memory file first, which fails as "disk I/O error").
bool is_full_disk(int code, int system_error) {
  // `system_error` is an errno value, or 0 where none is known. A used-up quota counts as a full
  // disk.
  return (code & 0xFF) == SQLITE_FULL || system_error == ENOSPC || system_error == EDQUOT;
}

// Opening meets a full disk at every start until room is made, so it says so instead of a database failure.
std::unexpected<CoreError> open_error(bool full_disk) {
  if (full_disk) return fail(ErrorCode::database, std::string(texts::kDiskFullAtOpen));
  return db_error();
}

}  // namespace

Result<MacDb> MacDb::open(const std::filesystem::path& path) {
  bool damaged = false;
  return open_checked(path, damaged);
}

Result<MacDb> MacDb::open_checked(const std::filesystem::path& path, bool& damaged) {
  MacDb out;
  // Set before every failure below; only the connection's own verdict says damage.
  const auto failed = [&] {
    damaged = is_damage(out.db_);
    return open_error(is_full_disk(sqlite3_extended_errcode(out.db_.get()), sqlite3_system_errno(out.db_.get())));
  };
  out.path_ = path;
  // Done before SQLite sees the path, so that a new file comes from create_private_file and not
  // from SQLITE_OPEN_CREATE.
  if (const auto created = quorvel_store::create_private_file(path)) {
    return open_error(is_full_disk(SQLITE_OK, created.value()));
  }
  if (const int rc = sqlite::Connection::open(
          path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, out.db_);
      rc != SQLITE_OK) {
    // Uses `rc` itself, with no system error to go with it.
    return open_error(is_full_disk(rc, 0));
  }
  // The result is not checked: a refused switch to WAL does not by itself stop the open, as the
  // statements here work in other journal modes too.
  out.db_.exec("PRAGMA journal_mode=WAL");
  // busy_timeout lets a statement wait up to two seconds for another connection's lock before it
  // fails.
  if (!out.db_.exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=2000;")) return failed();

  std::int64_t version = 0;
  {
    // The scope ends this statement before the schema transaction begins.
    Statement stmt(out.db_, "PRAGMA user_version");
    if (!stmt.ok() || stmt.step() != SQLITE_ROW) return failed();
    version = stmt.integer(0);
  }
  // Tables written under a later schema are left untouched. Version 1 goes straight on to the
  // reader, and 0 is a database without tables yet.
  if (version >= 2) return fail(ErrorCode::database, std::string(texts::kNewerVersion));
  if (version == 0) {
    sqlite::Transaction tx(out.db_);
    if (!tx.began() || !out.db_.exec(kSchema)) return failed();
    auto created = std::to_string(now_ms());
    // Inside the same transaction, so tables, version and creation time appear together or not at
    // all.
    if (!run(out.db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('created_ms', ?1)",
             [&](Statement& s) { return s.bind(1, created); }) ||
        !tx.commit()) {
      return failed();
    }
  }
  // Opened last because a read-only connection cannot create the file, and its queries need the
  // tables to exist.
  if (sqlite::Connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, out.reader_) !=
          SQLITE_OK ||
      !out.reader_.exec("PRAGMA busy_timeout=2000;")) {
    return failed();
  }
  return out;
}

// A missing key is a success holding an empty optional; only a database failure is an error.
Result<std::optional<std::string>> MacDb::meta(const std::string& key) {
  Statement stmt(db_, "SELECT value FROM meta WHERE key = ?1");
  if (!stmt.ok() || !stmt.bind(1, key)) return db_error();
  int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::optional<std::string>();
  if (rc != SQLITE_ROW) return db_error();
  return std::optional<std::string>(stmt.text(0));
}

Result<void> MacDb::set_meta(const std::string& key, const std::string& value) {
  return run(db_, "INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
             [&](Statement& s) { return s.bind(1, key) && s.bind(2, value); });
}

// All or nothing: one row with unreadable names fails the whole load, so the caller never takes a
// partial list for the full cache.
Result<std::vector<CachedApp>> MacDb::load_app_cache() {
  Statement stmt(
      db_, "SELECT path, key, bundle_id, file_stem, title, names_json, mtime_ns, source FROM app_cache ORDER BY path");
  if (!stmt.ok()) return db_error();
  std::vector<CachedApp> out;
  for (int rc = stmt.step();; rc = stmt.step()) {
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return db_error();
    CachedApp app;
    app.path = stmt.text(0);
    app.key = stmt.text(1);
    app.bundle_id = stmt.text(2);
    app.file_stem = stmt.text(3);
    app.title = stmt.text(4);
    // With exceptions turned off, bad JSON gives a discarded value, which is_array() turns down
    // like any other wrong type.
    auto names = nlohmann::json::parse(stmt.text(5), nullptr, false);
    bool names_ok = names.is_array();
    if (names_ok) {
      for (const auto& name : names) {
        if (!name.is_string()) {
          names_ok = false;
          break;
        }
        app.names.push_back(name.get<std::string>());
      }
    }
    if (!names_ok) return fail(ErrorCode::database, std::string(texts::kCacheDamaged));
    app.mtime_ns = stmt.integer(6);
    app.from_spotlight = stmt.text(7) == "spotlight";
    out.push_back(std::move(app));
  }
  return out;
}

// Replaces the whole cache in one transaction, so a failure at any row leaves the previous entries
// in place. An empty list empties the table; of two entries with the same path the later one
// stays.
Result<void> MacDb::save_app_cache(const std::vector<CachedApp>& entries) {
  sqlite::Transaction tx(db_);
  if (!tx.began() || !run(db_, "DELETE FROM app_cache")) return db_error();
  Statement stmt(db_,
                 "INSERT OR REPLACE INTO app_cache (path, key, bundle_id, file_stem, title, names_json, mtime_ns, "
                 "source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!stmt.ok()) return db_error();
  for (const auto& app : entries) {
    std::string names;
    try {
      // The replace handler puts U+FFFD for malformed UTF-8, where the default one would throw.
      names = nlohmann::json(app.names).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
      names = "[]";
    }
    // File names may hold bytes that are not UTF-8. Such a path is stored with U+FFFD in their
    // place, so it no longer equals the name on disk, and two of them can become the same primary
    // key.
    std::string path_text = json_out::sanitize_utf8(app.path.string());
    // A statement that has been stepped must be reset before it takes new values.
    if (!stmt.reset() || !stmt.bind(1, path_text) || !stmt.bind(2, app.key) || !stmt.bind(3, app.bundle_id) ||
        !stmt.bind(4, app.file_stem) || !stmt.bind(5, app.title) || !stmt.bind(6, names) ||
        !stmt.bind(7, app.mtime_ns) || !stmt.bind(8, app.from_spotlight ? "spotlight" : "scan") ||
        stmt.step() != SQLITE_DONE) {
      return db_error();
    }
  }
  if (!tx.commit()) return db_error();
  return {};
}

Result<void> MacDb::clear_app_cache() { return run(db_, "DELETE FROM app_cache"); }

// The first launch inserts a count of 1 and later ones add 1. The time is overwritten even when
// `now` is earlier than the stored one.
Result<void> MacDb::record_launch(const std::string& item_key, std::uint64_t now) {
  return run(
      db_,
      "INSERT INTO item_usage (item_key, launch_count, last_launch_ms) VALUES (?1, 1, ?2) "
      "ON CONFLICT(item_key) DO UPDATE SET launch_count = launch_count + 1, last_launch_ms = excluded.last_launch_ms",
      [&](Statement& s) { return s.bind(1, item_key) && s.bind(2, clamp_ms(now)); });
}

Result<std::map<std::string, ItemUsage>> MacDb::usage() {
  Statement stmt(db_, "SELECT item_key, launch_count, last_launch_ms FROM item_usage");
  if (!stmt.ok()) return db_error();
  std::map<std::string, ItemUsage> out;
  for (int rc = stmt.step(); rc != SQLITE_DONE; rc = stmt.step()) {
    if (rc != SQLITE_ROW) return db_error();
    // Negative numbers read as 0.
    out[stmt.text(0)] = ItemUsage{non_negative(stmt.integer(1)), non_negative(stmt.integer(2))};
  }
  return out;
}

// Showing an item that is not hidden deletes nothing and still succeeds. Hiding one again
// refreshes its title and time, which moves it to the front of hidden().
Result<void> MacDb::set_hidden(const std::string& item_key, const std::string& title, bool hide, std::uint64_t now) {
  if (!hide) {
    return run(db_, "DELETE FROM hidden_items WHERE item_key = ?1", [&](Statement& s) { return s.bind(1, item_key); });
  }
  return run(db_,
             "INSERT INTO hidden_items (item_key, title, hidden_ms) VALUES (?1, ?2, ?3) "
             "ON CONFLICT(item_key) DO UPDATE SET title = excluded.title, hidden_ms = excluded.hidden_ms",
             [&](Statement& s) { return s.bind(1, item_key) && s.bind(2, title) && s.bind(3, clamp_ms(now)); });
}

Result<std::vector<HiddenItem>> MacDb::hidden() {
  // Latest hidden first; item_key settles equal times, so the order is stable.
  Statement stmt(db_, "SELECT item_key, title FROM hidden_items ORDER BY hidden_ms DESC, item_key");
  if (!stmt.ok()) return db_error();
  std::vector<HiddenItem> out;
  for (int rc = stmt.step(); rc != SQLITE_DONE; rc = stmt.step()) {
    if (rc != SQLITE_ROW) return db_error();
    out.push_back(HiddenItem{stmt.text(0), stmt.text(1)});
  }
  return out;
}

Result<std::set<std::string>> MacDb::hidden_keys() {
  auto items = hidden();
  if (!items) return std::unexpected(items.error());
  std::set<std::string> out;
  // Moves the keys out of the list, which is a local copy.
  for (auto& item : *items) out.insert(std::move(item.item_key));
  return out;
}

// An empty binding removes the row, and a given one replaces whatever the command had. The role is
// stored as its word, which has to be one the table's CHECK clause lists.
Result<void> MacDb::set_binding(std::int64_t command_id, const std::optional<command_type::Binding>& binding) {
  if (!binding) {
    return run(db_, "DELETE FROM command_bindings WHERE command_id = ?1",
               [&](Statement& s) { return s.bind(1, command_id); });
  }
  return run(db_,
             "INSERT INTO command_bindings (command_id, role, value) VALUES (?1, ?2, ?3) "
             "ON CONFLICT(command_id) DO UPDATE SET role = excluded.role, value = excluded.value",
             [&](Statement& s) {
               return s.bind(1, command_id) && s.bind(2, command_type::binding_role_name(binding->role)) &&
                      s.bind(3, binding->value);
             });
}

Result<std::map<std::int64_t, command_type::Binding>> MacDb::bindings() {
  Statement stmt(db_, "SELECT command_id, role, value FROM command_bindings");
  if (!stmt.ok()) return db_error();
  std::map<std::int64_t, command_type::Binding> out;
  for (int rc = stmt.step(); rc != SQLITE_DONE; rc = stmt.step()) {
    if (rc != SQLITE_ROW) return db_error();
    auto role = command_type::parse_binding_role(stmt.text(1));
    // A role word that does not parse leaves its row out instead of failing the load; binding()
    // treats it the same way, as no binding.
    if (role) out[stmt.integer(0)] = command_type::Binding{*role, stmt.text(2)};
  }
  return out;
}

Result<std::optional<command_type::Binding>> MacDb::binding(std::int64_t command_id) {
  Statement stmt(db_, "SELECT role, value FROM command_bindings WHERE command_id = ?1");
  if (!stmt.ok() || !stmt.bind(1, command_id)) return db_error();
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) return db_error();
  auto role = command_type::parse_binding_role(stmt.text(0));
  if (!role) return std::nullopt;
  return command_type::Binding{*role, stmt.text(1)};
}

// Deletes the bindings whose command is not in `existing_ids` and returns how many went. With rows
// 1, 2, 3 and ids {1, 3}, row 2 goes and the result is 1. An empty set removes every binding, so
// pass it only when there really are no commands.
Result<std::uint64_t> MacDb::prune_bindings(const std::set<std::int64_t>& existing_ids) {
  sqlite::Transaction tx(db_);
  if (!tx.began()) return db_error();
  std::vector<std::int64_t> stale;
  {
    // The ids are gathered first and deleted afterwards, so no row is removed from the table while
    // this query is still walking it.
    Statement stmt(db_, "SELECT command_id FROM command_bindings");
    if (!stmt.ok()) return db_error();
    for (int rc = stmt.step(); rc != SQLITE_DONE; rc = stmt.step()) {
      if (rc != SQLITE_ROW) return db_error();
      if (!existing_ids.contains(stmt.integer(0))) stale.push_back(stmt.integer(0));
    }
  }
  Statement del(db_, "DELETE FROM command_bindings WHERE command_id = ?1");
  if (!del.ok()) return db_error();
  for (auto id : stale) {
    if (!del.reset() || !del.bind(1, id) || del.step() != SQLITE_DONE) return db_error();
  }
  if (!tx.commit()) return db_error();
  return static_cast<std::uint64_t>(stale.size());
}

Result<void> MacDb::record_habit(const std::string& query_norm, const std::string& item_key, std::uint64_t now) {
  return run(db_,
             "INSERT INTO habits (query_norm, item_key, hits, last_ms) VALUES (?1, ?2, 1, ?3) "
             "ON CONFLICT(query_norm, item_key) DO UPDATE SET hits = hits + 1, last_ms = excluded.last_ms",
             [&](Statement& s) { return s.bind(1, query_norm) && s.bind(2, item_key) && s.bind(3, clamp_ms(now)); });
}

// Merges by the larger value and not by adding, so importing the same list twice changes nothing:
// 5 stored hits and 3 imported stay 5. Hits and times are compared separately. The result is the
// number of habits passed in, repeats and unchanged ones included.
Result<std::uint64_t> MacDb::import_habits(const std::vector<Habit>& habits) {
  sqlite::Transaction tx(db_);
  if (!tx.began()) return db_error();
  Statement stmt(db_,
                 "INSERT INTO habits (query_norm, item_key, hits, last_ms) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(query_norm, item_key) DO UPDATE SET hits = max(hits, excluded.hits), "
                 "last_ms = max(last_ms, excluded.last_ms)");
  if (!stmt.ok()) return db_error();
  for (const auto& habit : habits) {
    if (!stmt.reset() || !stmt.bind(1, habit.query_norm) || !stmt.bind(2, habit.item_key) ||
        !stmt.bind(3, clamp_ms(habit.hits)) || !stmt.bind(4, clamp_ms(habit.last_ms)) || stmt.step() != SQLITE_DONE) {
      return db_error();
    }
  }
  if (!tx.commit()) return db_error();
  return static_cast<std::uint64_t>(habits.size());
}

// Returns the item with the most hits for this query, the latest used among equals, or an empty
// optional. It touches only reader_ and the prepared statement kept with it, both guarded by the
// mutex, so it does not share a connection with the writing methods.
Result<std::optional<std::string>> MacDb::top_habit(const std::string& query_norm) {
  std::lock_guard lock(*reader_mutex_);
  if (!habit_query_) {
    habit_query_ = std::make_unique<Statement>(
        reader_, "SELECT item_key FROM habits WHERE query_norm = ?1 ORDER BY hits DESC, last_ms DESC LIMIT 1");
  }
  Statement& stmt = *habit_query_;
  // A failed preparation is dropped, so the next call prepares the query again instead of meeting
  // the same dead statement.
  if (!stmt.ok()) {
    habit_query_.reset();
    return db_error();
  }
  // Reset after every use, so that no read transaction stays open between keystrokes.
  const auto done = [&](Result<std::optional<std::string>> result) {
    stmt.reset();
    return result;
  };
  // The argument of done() is built before its body resets the statement, so the text and the
  // error are taken while the row or failure is still current.
  if (!stmt.bind(1, query_norm)) return done(db_error());
  const int rc = stmt.step();
  if (rc == SQLITE_DONE) return done(std::optional<std::string>());
  if (rc != SQLITE_ROW) return done(db_error());
  return done(std::optional<std::string>(stmt.text(0)));
}

Result<std::uint64_t> MacDb::clear_habits() {
  if (auto done = run(db_, "DELETE FROM habits"); !done) return std::unexpected(done.error());
  // Must directly follow the DELETE: another change on db_ would replace the count.
  return static_cast<std::uint64_t>(sqlite3_changes(db_.get()));
}

namespace {

// Copies `source` into the new file `partial` and leaves it in rollback journaling, so the copy is one file that
// needs no sidecar; then checks it through a connection of its own, as whoever restores from it will read it.
bool write_checked_copy(const sqlite::Connection& source, const std::filesystem::path& partial) {
  // NOFOLLOW makes SQLite refuse a path that is a symbolic link.
  constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (quorvel_store::create_private_file(partial)) return false;
  {
    sqlite::Connection dest;
    if (sqlite::Connection::open(partial, kFlags, dest) != SQLITE_OK) return false;
    sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", source.get(), "main");
    if (!backup) return false;
    int rc = SQLITE_OK;
    do {
      // SQLITE_OK means more pages remain and SQLITE_DONE that all are copied. Any other code, a
      // busy database included, ends the loop and fails the copy.
      rc = sqlite3_backup_step(backup, kBackupPagesPerStep);
    } while (rc == SQLITE_OK);
    // Finish runs whatever `rc` says, because it releases the backup object.
    if (sqlite3_backup_finish(backup) != SQLITE_OK || rc != SQLITE_DONE) return false;
    Statement mode(dest, "PRAGMA journal_mode=DELETE");
    if (!mode.ok() || mode.step() != SQLITE_ROW || mode.text(0) != "delete") return false;
  }
  sqlite::Connection check_db;
  if (sqlite::Connection::open(partial, kFlags, check_db) != SQLITE_OK) return false;
  Statement check(check_db, "PRAGMA integrity_check");
  // A sound database gives the single row "ok"; otherwise the first row describes a problem.
  return check.ok() && check.step() == SQLITE_ROW && check.text(0) == "ok";
}

}  // namespace

// An existing file at `destination` stays as it is until publish_copy replaces it, so a failed
// copy does not cost the previous one.
Result<void> MacDb::backup_to(const std::filesystem::path& destination) {
  // Only a finished, checked copy takes the destination's name; the sweep at open takes what a kill left.
  const std::filesystem::path partial = quorvel_store::unfinished_copy_path(destination);
  // Clears a leftover of the same name before the new copy is created.
  quorvel_store::discard_copy(partial);
  if (!write_checked_copy(db_, partial) ||
      quorvel_store::publish_copy(partial, destination, quorvel_store::PublishMode::replace)) {
    quorvel_store::discard_copy(partial);
    return fail(ErrorCode::io, std::string(texts::kBackupFailed));
  }
  return {};
}

}  // namespace quorvel_mac_core::macdb

namespace quorvel_mac_core::macdb {

// Gives the form of a query that suits the query_norm column. Recording and looking up have to use
// the same form, as the SQL compares the text exactly. Queries that are empty after trimming or
// too long give nothing.
std::optional<std::string> normalize_query(std::string_view query) {
  // NFKC can leave white space at an end, so trim once more after normalising.
  std::string normalized(quorvel_core::trim_white_space(quorvel_core::normalize(query)));
  std::size_t chars = quorvel_core::utf8::count(normalized);
  // The limit applies to utf8::count, not to the length in bytes.
  if (chars == 0 || chars > kHabitQueryMaxChars) return std::nullopt;
  return normalized;
}

}  // namespace quorvel_mac_core::macdb
