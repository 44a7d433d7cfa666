// Reading another library file (a backup, an import or recovery copy). Such a file may come from anywhere, so
// it is opened read-only and immutable with SQLite's defensive settings, its schema objects are checked to be
// plain tables, and a read that runs too long is stopped.

#include <sqlite3.h>

#include <chrono>

#include "internal.hpp"
#include "quorvel_store/texts.hpp"

namespace quorvel_store {

namespace {

// SQLite calls the handler every this many virtual-machine steps.
constexpr int progress_period = 100;

struct Deadline {
  std::chrono::steady_clock::time_point at;
  bool fired = false;
};

int past_deadline(void* context) {
  auto* deadline = static_cast<Deadline*>(context);
  if (std::chrono::steady_clock::now() >= deadline->at) deadline->fired = true;
  return deadline->fired ? 1 : 0;
}

SqlResult<void> harden(Connection& db) {
  const std::pair<int, int> settings[] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},
      {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
  };
  for (auto [option, value] : settings) {
    if (int rc = sqlite3_db_config(db.handle(), option, value, nullptr); rc != SQLITE_OK) {
      return std::unexpected(SqlError{rc, sqlite3_errstr(rc)});
    }
  }
  return {};
}

// `name` must be a table (not a view or a virtual table's shadow trick) for the reads below to mean anything.
Result<void> require_table(Connection& db, std::string_view name) {
  auto stmt = db.prepare("SELECT type,sql FROM sqlite_schema WHERE name=?1");
  if (!stmt) return sql_failure(stmt);
  if (auto bound = stmt->bind(1, name); !bound) return sql_failure(bound);
  auto row = stmt->step();
  if (!row) return sql_failure(row);
  bool table = *row && stmt->text(0) == "table" && !stmt->text(1).starts_with("CREATE VIRTUAL");
  if (!table) return std::unexpected(texts::fill(texts::snapshot_unreadable, std::string(name) + " is not a table"));
  return {};
}

Result<std::vector<Command>> read(Connection& db, std::uint64_t max_commands) {
  if (auto set = db.set_busy_timeout(busy_timeout_ms); !set) return sql_failure(set);
  auto version = db.user_version();
  if (!version) return sql_failure(version);
  if (*version < 1 || *version > 5) return std::unexpected(std::string(texts::snapshot_version));
  auto verdict = db.check("PRAGMA integrity_check");
  if (!verdict) return sql_failure(verdict);
  if (*verdict != "ok") return std::unexpected(texts::fill(texts::snapshot_unreadable, *verdict));
  if (auto checked = require_table(db, "commands"); !checked) return std::unexpected(checked.error());
  if (*version >= 4) {
    if (auto checked = require_table(db, "command_aliases"); !checked) return std::unexpected(checked.error());
  }
  auto count = db.prepare("SELECT count(*) FROM commands");
  if (!count) return sql_failure(count);
  auto row = count->step();
  if (!row) return sql_failure(row);
  std::int64_t n = *row ? count->int64(0) : 0;
  if (n < 0 || static_cast<std::uint64_t>(n) > max_commands) {
    return std::unexpected(std::string(texts::snapshot_too_many));
  }
  return load_commands(db);
}

}  // namespace

Result<std::vector<Command>> Store::read_snapshot(const std::filesystem::path& path, std::uint64_t max_commands,
                                                  const SnapshotLimits& limits) {
  auto db = Connection::open(file_uri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!db) return sql_failure(db);
  if (auto hardened = harden(*db); !hardened) return sql_failure(hardened);

  Deadline deadline{std::chrono::steady_clock::now() + limits.time_limit};
  sqlite3_progress_handler(db->handle(), progress_period, past_deadline, &deadline);
  auto result = read(*db, max_commands);
  sqlite3_progress_handler(db->handle(), 0, nullptr, nullptr);
  if (!result && deadline.fired) {
    // Whatever step the handler stopped, the file could not be read in time.
    return std::unexpected(texts::fill(texts::snapshot_unreadable, "reading took longer than the time limit"));
  }
  return result;
}

}  // namespace quorvel_store
