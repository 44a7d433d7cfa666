/*
 * Ties SQLite handles and transactions to object lifetimes, so leaving a scope closes, finalizes
 * or rolls back. Failures are reported through return values; a statement that did not prepare
 * holds null, and stepping it gives SQLITE_MISUSE.
 */
#include "quorvel_mac_core/sqlite_handle.hpp"

namespace quorvel_mac_core::sqlite {

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The v2 close tolerates statements that are still open: SQLite frees the connection once the
    // last one is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = other.db_;
    other.db_ = nullptr;
  }
  return *this;
}

Connection::~Connection() {
  if (db_) sqlite3_close_v2(db_);
}

int Connection::open(const std::filesystem::path& path, int flags, Connection& out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
    if (db) sqlite3_close_v2(db);
    return rc;
  }
  sqlite3_extended_result_codes(db, 1);
  // Another connection of this process (an engine still closing) may hold a lock for a moment.
  sqlite3_busy_timeout(db, 2000);
  out = Connection();
  out.db_ = db;
  return SQLITE_OK;
}

bool Connection::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Statement::Statement(const Connection& db, std::string_view sql) {
  if (sqlite3_prepare_v2(db.get(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step().
  return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind(int index, std::int64_t value) { return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK; }

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool Statement::reset() {
  sqlite3_clear_bindings(stmt_);
  return sqlite3_reset(stmt_) == SQLITE_OK;
}

std::string Statement::text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // Taking the byte count keeps embedded zero bytes. NULL becomes an empty string; is_null() tells
  // the two apart.
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Transaction::Transaction(Connection& db) : db_(db) { began_ = db_.exec("BEGIN DEFERRED"); }

Transaction::~Transaction() {
  if (began_ && !done_) db_.exec("ROLLBACK");
}

bool Transaction::commit() {
  if (!began_ || done_) return false;
  // Set before COMMIT so that the destructor does not roll back a second time.
  done_ = true;
  if (db_.exec("COMMIT")) return true;
  // A failed COMMIT, for instance on a busy database, can leave the transaction open.
  db_.exec("ROLLBACK");
  return false;
}

}  // namespace quorvel_mac_core::sqlite
