/*
 * Wraps SQLite handles in owning objects and reports SQLite failures as SqlError values. A
 * Connection prepares Statements, which borrow its raw handle to look up error messages;
 * parameters are bound from index 1, rows are stepped until step() gives false, and the column
 * readers apply to the current row. A moved-from Connection or Statement holds null, which the
 * SQLite release calls accept. A Transaction points at its Connection object and rolls back on
 * destruction unless commit() succeeded, so that object must stay in place and outlive it.
 */
#include "quorvel_store/sqlite.hpp"

#include <sqlite3.h>

#include <utility>

namespace quorvel_store {

namespace {

// The low byte of an extended code is its primary code, so both sides are masked before they are
// compared: 2067 (a unique violation) becomes 19, SQLITE_CONSTRAINT. The handle can be null when
// opening failed for lack of memory; the generic text for the code is used then.
SqlError error_of(sqlite3* db, int rc) {
  // The connection's message is the most precise one; it only describes `rc` while it is the latest error.
  const char* text =
      db != nullptr && (sqlite3_errcode(db) & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return SqlError{rc & 0xff, text != nullptr ? text : "unknown SQLite error"};
}

}  // namespace

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test a self-assignment would finalize the statement and then keep the dangling
  // pointer.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

SqlError Statement::error(int rc) const { return error_of(db_, rc); }

SqlResult<void> Statement::bind(int index, std::int64_t value) {
  // SQLite refuses to bind on a statement that has been stepped and not reset, so reset() or run()
  // must come between two rounds of use.
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) return std::unexpected(error(rc));
  return {};
}

// A view with a null data pointer is bound as NULL, whereas an empty std::string has a valid
// pointer and is bound as an empty text.
SqlResult<void> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT: the statement keeps its own copy, so the caller's text may go away before step().
  if (int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      rc != SQLITE_OK) {
    return std::unexpected(error(rc));
  }
  return {};
}

SqlResult<void> Statement::bind(int index, const std::optional<std::string>& text) {
  // The explicit string_view selects the text overload; a plain std::string would convert to the
  // optional of this overload just as well.
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

SqlResult<void> Statement::bind_null(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) return std::unexpected(error(rc));
  return {};
}

// True means a row is ready for the column readers, false that the statement has finished. Any
// other code, a busy database included, is an error.
SqlResult<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error(rc));
}

// Executes to the end and discards any rows. Both exits reset the statement, so it can be reused
// at once, but its bindings are gone and a parameter not bound again counts as NULL.
SqlResult<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) {
      reset();
      return std::unexpected(row.error());
    }
    if (!*row) break;
  }
  reset();
  return {};
}

void Statement::reset() {
  // sqlite3_reset repeats the error of the last step; it is ignored because step() has already
  // returned it.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// NULL reads as 0, so callers that must tell the two apart ask is_null first.
std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text(int column) const {
  // The text is fetched before the size, because fetching may convert the value to UTF-8 and the
  // size must count the converted bytes. Using the size keeps embedded zero bytes; NULL becomes an
  // empty string.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  int size = sqlite3_column_bytes(stmt_, column);
  return data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// ---- Connection ----

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// The v2 close defers the real closing until the last statement is finalized, so a Statement may
// be destroyed after its Connection.
Connection::~Connection() { sqlite3_close_v2(db_); }

SqlResult<Connection> Connection::open(const std::string& name, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle. It holds the error message, so the message is
    // copied before the handle is closed.
    SqlError err = error_of(db, rc);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(err));
  }
  sqlite3_extended_result_codes(db, 0);
  return Connection(db);
}

SqlResult<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so the view needs no terminating zero. Only the first statement in the
  // text is compiled; a batch belongs in exec().
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(error_of(db_, rc));
  }
  return Statement(db_, stmt);
}

// Runs a batch of statements separated by semicolons and stops at the first failure. Those before
// it stay in effect unless a surrounding transaction is rolled back.
SqlResult<void> Connection::exec(const std::string& sql) {
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

SqlResult<std::int64_t> Connection::user_version() {
  auto stmt = prepare("PRAGMA user_version");
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row ? stmt->int64(0) : 0;
}

SqlResult<void> Connection::set_busy_timeout(int milliseconds) {
  if (int rc = sqlite3_busy_timeout(db_, milliseconds); rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

// Reads the first row only, which is enough for integrity_check: a sound database gives the single
// row "ok", otherwise the first row is a problem. No row at all gives an empty string.
SqlResult<std::string> Connection::check(const std::string& pragma) {
  auto stmt = prepare(pragma);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row ? stmt->text(0) : std::string();
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

SqlError Connection::last_error() const { return error_of(db_, sqlite3_errcode(db_)); }

// ---- Transaction ----

SqlResult<Transaction> Transaction::begin(Connection& db) {
  // IMMEDIATE takes the write lock now, so a competing writer shows up here and not halfway
  // through, when a read would have to be turned into a write.
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  return Transaction(db);
}

// The source is marked closed, so only one of the two objects can roll back.
Transaction::Transaction(Transaction&& other) noexcept : db_(other.db_), open_(std::exchange(other.open_, false)) {}

Transaction::~Transaction() {
  // A destructor cannot report a failure, so the result is dropped. After some errors SQLite has
  // already rolled back by itself, and this statement then merely fails.
  if (open_) (void)db_->exec("ROLLBACK");
}

SqlResult<void> Transaction::commit() {
  auto done = db_->exec("COMMIT");
  if (!done) return done;  // still open: the destructor rolls it back
  open_ = false;
  return {};
}

}  // namespace quorvel_store
