/*
 * Gives the tests real files to work on and turns each setup failure it checks for into an
 * exception, so a test stops at the broken step instead of going on with a bad library. Fixtures
 * are read as SQL text and run on a direct connection, which closes before the helper returns, so
 * a Store can then open the finished file. The single-value readers work on a connection the
 * caller already holds.
 */
#include "support/store_fixture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvel_store::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-store-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path may be taken
  // from `pattern` only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A destructor must not throw, so the error code overload is used and its result is dropped.
  std::filesystem::remove_all(path_, ec);
}

std::string fixture_text(const std::string& name) {
  std::ifstream in(std::filesystem::path(QUORVEL_TEST_FIXTURES) / name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void run_sql(const std::filesystem::path& db, const std::string& sql) {
  auto conn = Connection::open(db.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!conn) throw std::runtime_error(conn.error().message);
  if (auto done = conn->exec(sql); !done) throw std::runtime_error(done.error().message + " in: " + sql);
}

void build_fixture(const std::filesystem::path& db, int version) {
  run_sql(db, fixture_text("schema-v" + std::to_string(version) + ".sql"));
}

Command make(const std::string& alias, const std::string& target) { return Command::create(alias, "", target); }

std::int64_t scalar(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().message);
  auto row = stmt->step();
  // An SQL error and a query without rows both end here.
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return stmt->int64(0);
}

std::string scalar_text(Connection& db, const std::string& sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) throw std::runtime_error(stmt.error().message);
  auto row = stmt->step();
  if (!row || !*row) throw std::runtime_error("no row for " + sql);
  return stmt->text(0);
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

Store open_store(const std::filesystem::path& db, StoreEnv env) {
  auto store = Store::open(db, std::move(env));
  if (!store) throw std::runtime_error("open failed: " + store.error());
  return std::move(*store);
}

}  // namespace quorvel_store::testing
