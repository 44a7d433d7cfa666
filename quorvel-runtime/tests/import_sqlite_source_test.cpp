/*
 * Checks the import of SQLite backups with real databases: a store is filled and backed up, and
 * the backup is then previewed as an import file. TMPDIR points into the test's own folder, so a
 * private copy left behind by a preview can be noticed. The tests cover a good backup, files that
 * must be refused and databases built from older schemas, and each ends by checking that the
 * temporary folder is empty again.
 */
#include <unistd.h>

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "import_texts.hpp"
#include "quorvel_core/fill.hpp"
#include "quorvel_runtime/import.hpp"
#include "quorvel_store/store.hpp"

namespace quorvel_runtime::import {
namespace {

namespace fs = std::filesystem;
using quorvel_core::Command;

class SqliteSource : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvel-sqlite-source-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "library");
    fs::create_directories(dir_ / "tmp");
    const char* old = std::getenv("TMPDIR");
    // Copied into a string before setenv runs, because changing the variable can invalidate the
    // pointer getenv returned.
    old_tmpdir_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);

    // The store is local to SetUp, so it is closed before a test body runs. The backup comes after
    // both saves and therefore holds two commands.
    auto store = quorvel_store::Store::open(dir_ / "library" / "quorvel.db");
    ASSERT_TRUE(store.has_value()) << store.error();
    ASSERT_TRUE(store->save(Command::create("mail", "Mail", "/Applications/Mail.app")).has_value());
    ASSERT_TRUE(store->save(Command::create("docs", "Docs", "https://example.com/docs")).has_value());
    ASSERT_TRUE(store->backup(backup()).has_value());
  }
  // Restores the variable, or removes it if it was unset, so that later tests in the process do
  // not use a deleted folder.
  void TearDown() override {
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    fs::remove_all(dir_);
  }

  fs::path backup() const { return dir_ / "backup.db"; }
  PreviewResult preview(const fs::path& path) {
    return build_preview(path, dir_ / "library" / "quorvel.db", {}, false);
  }
  bool private_folders_left() const { return !fs::is_empty(dir_ / "tmp"); }

  fs::path dir_;
  std::optional<std::string> old_tmpdir_;
};

TEST_F(SqliteSource, BackupIsReadFromAPrivateCopy) {
  auto p = preview(backup());
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->source_label, "Quorvel SQLite 备份");
  EXPECT_EQ(p->encoding_label, "SQLite 二进制");
  ASSERT_EQ(p->rows.size(), 2u);
  EXPECT_EQ(p->rows[0].command.alias, "mail");
  EXPECT_EQ(p->rows[0].command.id, 0);
  EXPECT_FALSE(private_folders_left());
  // Opening the original in place could leave a WAL file next to it; its absence shows the user's
  // folder was left as it was.
  EXPECT_FALSE(fs::exists(dir_ / "backup.db-wal"));
}

TEST_F(SqliteSource, Refusals) {
  // The WAL file is empty, so its mere presence has to be enough for a refusal.
  std::ofstream(dir_ / "busy.db-wal") << "";
  fs::copy_file(backup(), dir_ / "busy.db");
  // The link leads to a valid backup, so only the link itself can be the cause of the refusal.
  fs::create_symlink(backup(), dir_ / "link.sqlite");
  std::ofstream(dir_ / "garbage.db") << "not a database";
  struct Case {
    const char* name;
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {"leftover WAL", dir_ / "busy.db", quorvel_core::fill(texts::sqlite_sidecar_present, "WAL")},
      {"symbolic link", dir_ / "link.sqlite", std::string(texts::sqlite_not_regular)},
      {"live library", dir_ / "library" / "quorvel.db", std::string(texts::live_database)},
  };
  for (const auto& c : cases) {
    auto p = preview(c.path);
    ASSERT_FALSE(p.has_value()) << c.name;
    EXPECT_EQ(p.error(), c.message) << c.name;
  }
  // The name passes as a database but the content does not; the wording of this error is left
  // open.
  EXPECT_FALSE(preview(dir_ / "garbage.db").has_value());
  EXPECT_FALSE(private_folders_left());
}

// Backups written by every earlier schema import the same way: their commands, ids and revisions reset.
TEST_F(SqliteSource, BackupsOfEveryOldSchemaImport) {
  for (int version = 1; version <= 4; ++version) {
    std::ifstream in(fs::path(QUORVEL_SOURCE_DIR) / "quorvel-store/tests/fixtures" /
                     ("schema-v" + std::to_string(version) + ".sql"));
    std::stringstream sql;
    sql << in.rdbuf();
    const fs::path file = dir_ / ("old-v" + std::to_string(version) + ".sqlite");
    sqlite3* db = nullptr;
    // Opening creates the file, and the script then builds the old schema and its rows in it.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the preview so that no open connection or sidecar file gets in the way of the
    // import.
    sqlite3_close(db);

    auto p = preview(file);
    ASSERT_TRUE(p.has_value()) << version << ": " << p.error();
    // A lower bound, since the scripts need not hold equally many commands. The first row must be
    // "Code" with its capital letter kept.
    ASSERT_GE(p->rows.size(), 3u) << version;
    EXPECT_EQ(p->rows[0].command.alias, "Code") << version;
    EXPECT_EQ(p->rows[0].command.id, 0) << version;
    EXPECT_EQ(p->rows[0].command.revision, 0) << version;
    EXPECT_FALSE(private_folders_left()) << version;
  }
}

}  // namespace
}  // namespace quorvel_runtime::import
