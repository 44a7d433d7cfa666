#pragma once
// A thin owner of SQLite handles: connections and statements close when they go out of scope, every value is
// bound rather than spliced into SQL text, and each failure comes back as SQLite's own code and message.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel_store {

struct SqlError {
  int code = 0;         // primary SQLite result code (e.g. SQLITE_CONSTRAINT)
  std::string message;  // SQLite's text for it
};

template <class T>
using SqlResult = std::expected<T, SqlError>;

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1".
  SqlResult<void> bind(int index, std::int64_t value);
  SqlResult<void> bind(int index, std::string_view text);
  SqlResult<void> bind(int index, const std::optional<std::string>& text);  // absent binds NULL
  SqlResult<void> bind_null(int index);

  // true when a row is ready, false when the statement has run to its end.
  SqlResult<bool> step();
  // Runs a statement that returns no rows (or whose rows are of no interest) to its end.
  SqlResult<void> run();
  void reset();

  bool is_null(int column) const;
  std::int64_t int64(int column) const;
  std::string text(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SqlError error(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // `flags` are SQLite's open flags; `name` is a plain path, or a "file:" URI when the flags allow URIs.
  static SqlResult<Connection> open(const std::string& name, int flags);

  SqlResult<Statement> prepare(std::string_view sql);
  // Runs SQL text of our own, possibly several statements; never text that holds outside input.
  SqlResult<void> exec(const std::string& sql);
  SqlResult<std::int64_t> user_version();
  SqlResult<void> set_busy_timeout(int milliseconds);
  // The first column of the first row of a check pragma ("ok" when all is well).
  SqlResult<std::string> check(const std::string& pragma);

  std::int64_t changes() const;
  std::int64_t last_insert_rowid() const;
  SqlError last_error() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// An open write transaction that rolls itself back unless committed.
class Transaction {
 public:
  // Every write begins "BEGIN IMMEDIATE": the write lock is taken at the start, so a transaction never fails
  // half-way because another connection wrote in between its read and its first write.
  static SqlResult<Transaction> begin(Connection& db);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  SqlResult<void> commit();
  Connection& connection() { return *db_; }

 private:
  explicit Transaction(Connection& db) : db_(&db) {}
  Connection* db_;
  bool open_ = true;
};

}  // namespace quorvel_store
