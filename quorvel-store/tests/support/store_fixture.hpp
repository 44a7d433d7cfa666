#pragma once
// Helpers for the store's tests: private temporary folders, libraries built from the checked-in schema text,
// and short ways to make commands and read single values.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvel_store/store.hpp"

namespace quorvel_store::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The text of tests/fixtures/<name>.
std::string fixture_text(const std::string& name);
// Runs SQL on a plain read-write connection to `db` (created when missing), outside the Store.
void run_sql(const std::filesystem::path& db, const std::string& sql);
// A library file made from tests/fixtures/schema-v<version>.sql.
void build_fixture(const std::filesystem::path& db, int version);

// A valid "open" command that is not stored yet.
Command make(const std::string& alias, const std::string& target = "/Applications/Tool.app");

std::int64_t scalar(Connection& db, const std::string& sql);
std::string scalar_text(Connection& db, const std::string& sql);

// File names in `dir`, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir);

// Opens the store or fails the test.
Store open_store(const std::filesystem::path& db, StoreEnv env = {});

}  // namespace quorvel_store::testing
