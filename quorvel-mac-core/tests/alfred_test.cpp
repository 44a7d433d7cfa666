/*
 * Checks the import of learned habits and the hotkey from Alfred's data, using databases and
 * preference files made in temporary folders. write_knowledge builds the database, and read wraps
 * read_habits so that the rules for the work folder are checked on each import made through it.
 * The hotkey tests are separate and need only preference files from write_prefs.
 */
#include "import/alfred.hpp"

#include <sqlite3.h>

#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quorvel_mac_core::alfred {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// One learning record; without ts the column is stored as NULL.
struct Row {
  std::string item;
  std::string keyword;
  std::optional<double> ts;
};

// Writes a learning database; with `keep_wal` its rows exist only in the -wal sidecar.
void write_knowledge(const fs::path& dir, const std::vector<Row>& rows, bool keep_wal = false) {
  fs::create_directories(dir / "Databases");
  sqlite3* db = nullptr;
  // A fatal assertion returns from this helper only, so the calling test carries on and fails at
  // its own checks.
  ASSERT_EQ(sqlite3_open((dir / "Databases/knowledge.alfdb").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE knowledge (item TEXT, keyword TEXT, ts REAL)", nullptr, nullptr, nullptr);
  // Set after the table is created, so the table is in the main file while the rows go to the log;
  // with automatic checkpoints off they stay there.
  if (keep_wal) {
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO knowledge VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
  for (const auto& row : rows) {
    sqlite3_bind_text(insert, 1, row.item.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, row.keyword.c_str(), -1, SQLITE_TRANSIENT);
    if (row.ts) {
      sqlite3_bind_double(insert, 3, *row.ts);
    } else {
      // Bindings survive sqlite3_reset, so without this a row lacking ts would inherit the
      // previous row's time.
      sqlite3_bind_null(insert, 3);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  if (keep_wal) {
    // Leave the connection's WAL behind as Alfred would while running: copy the files before closing.
    fs::copy_file(dir / "Databases/knowledge.alfdb", dir / "db.keep");
    fs::copy_file(dir / "Databases/knowledge.alfdb-wal", dir / "wal.keep");
  }
  // Closing the last connection checkpoints the log and removes it, which is why the saved copies
  // are moved back only afterwards.
  sqlite3_close(db);
  if (keep_wal) {
    fs::rename(dir / "db.keep", dir / "Databases/knowledge.alfdb");
    fs::rename(dir / "wal.keep", dir / "Databases/knowledge.alfdb-wal");
  }
}

// Expects name_work_dir to choose a name without creating anything. After read_habits the folder
// must be absent if the source was not found; otherwise it must be empty and open to its owner
// alone, whether the import succeeded or failed. The folder is then removed, so callers get just
// the result.
Result<std::vector<AlfredHabit>> read(const fs::path& dir) {
  const fs::path work = name_work_dir();
  EXPECT_FALSE(fs::exists(work));
  auto habits = read_habits(dir, work);
  if (habits || habits.error().code != ErrorCode::not_found) {
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
  } else {
    EXPECT_FALSE(fs::exists(work));
  }
  fs::remove_all(work);
  return habits;
}

// Four of the seven listed rows are dropped: the PDF, the item without an absolute path, the
// clipboard item and the blank keyword. The three left and the "sa" group make four habits.
TEST(Alfred, ReadsApplicationHabits) {
  TempDir dir;
  std::vector<Row> rows = {
      {"features.filecache./System/Volumes/Data/Applications/Safari.app/", " vs ", 1.0},
      {"features.filecache./Applications/Notes.APP", "n", std::nullopt},
      {"features.filecache./Users/me/report.pdf", "r", 1.0},
      {"features.filecache.Safari.app", "s", 1.0},
      {"features.clipboard.x", "c", 1.0},
      {"features.filecache./Applications/Safari.app", "VS", 2.0},
      {"features.filecache./Applications/Safari.app", "  ", 2.0},
  };
  // The newest time sits in the middle, so taking the last row's time instead of the greatest
  // would give 3 and fail. The row without a time added next still counts, making 13.
  for (int i = 0; i < 12; ++i)
    rows.push_back({"features.filecache./Applications/Safari.app", "sa", i == 5 ? 100.0 : 3.0});
  rows.push_back({"features.filecache./Applications/Safari.app", "sa", std::nullopt});
  write_knowledge(dir.path(), rows);

  auto habits = read(dir.path());
  ASSERT_TRUE(habits.has_value()) << habits.error().message;
  ASSERT_EQ(habits->size(), 4u);
  EXPECT_EQ((*habits)[0].keyword, "sa");
  EXPECT_EQ((*habits)[0].count, 13u);
  // The stored 100 seconds become (100 + 978307200) * 1000 = 978307300000 ms.
  EXPECT_EQ((*habits)[0].last_used_ms, (100 + 978307200ull) * 1000);
  EXPECT_EQ((*habits)[0].path, "/Applications/Safari.app");
  // "VS" and "vs" stay separate habits; with one use each, 'V' sorts before 'n' and 'n' before
  // 'v'.
  EXPECT_EQ((*habits)[1].keyword, "VS");  // byte order after equal counts
  EXPECT_EQ((*habits)[2].keyword, "n");
  EXPECT_EQ((*habits)[2].path, "/Applications/Notes.APP");
  EXPECT_EQ((*habits)[2].last_used_ms, 0u);
  EXPECT_EQ((*habits)[3].keyword, "vs");
}

TEST(Alfred, RowsStillInTheWriteAheadLogAreRead) {
  TempDir dir;
  write_knowledge(dir.path(), {{"features.filecache./Applications/Mail.app", "m", 1.0}}, true);
  // Guards the setup: without the sidecar the test would prove nothing about reading it.
  ASSERT_TRUE(fs::exists(dir / "Databases/knowledge.alfdb-wal"));
  auto habits = read(dir.path());
  ASSERT_TRUE(habits.has_value()) << habits.error().message;
  ASSERT_EQ(habits->size(), 1u);
}

TEST(Alfred, MissingAndDamagedData) {
  TempDir dir;
  EXPECT_FALSE(detect(dir.path()));
  EXPECT_EQ(read(dir.path()).error().message, "没有找到 Alfred 的学习数据");
  fs::create_directories(dir / "Databases");
  // detect accepts this file although it holds no database, so the damage surfaces only when
  // reading.
  testing::write_text(dir / "Databases/knowledge.alfdb", "this is not a database");
  EXPECT_TRUE(detect(dir.path()));
  EXPECT_EQ(read(dir.path()).error().message, "无法读取 Alfred 的学习数据，它可能已损坏");
}

TEST(Alfred, AMissingSourceCreatesNothingEvenWithAnUnusableTemporaryFolder) {
  TempDir dir;
  const fs::path not_a_folder = dir / "tmp-file";
  // A plain file in place of the temporary folder makes creating anything beneath it fail.
  testing::write_text(not_a_folder, "");
  const char* saved = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer getenv returned.
  const std::string kept = saved ? saved : "";
  ::setenv("TMPDIR", not_a_folder.c_str(), 1);
  const fs::path work = name_work_dir();
  auto missing = read_habits(dir / "no-alfred", work);
  // Restored before the first fatal assertion, which would otherwise leave later tests in this
  // process with the broken TMPDIR.
  saved ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ErrorCode::not_found);
  EXPECT_EQ(missing.error().message, "没有找到 Alfred 的学习数据");
  EXPECT_FALSE(fs::exists(work));
  // The single entry is tmp-file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// The entries go into the dict unescaped, so they must already be valid plist XML.
void write_prefs(const fs::path& file, const std::string& entries) {
  fs::create_directories(file.parent_path());
  testing::write_text(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>)" + entries +
                                "</dict></plist>");
}

TEST(Alfred, HotkeyComesFromTheNewestPreferences) {
  TempDir dir;
  const fs::path local = dir / "Alfred.alfredpreferences/preferences/local";
  write_prefs(local / "old/hotkey/prefs.plist",
              "<key>default.key</key><integer>1</integer><key>default.mod</key><integer>1048576</integer>");
  write_prefs(local / "new/hotkey/prefs.plist",
              "<key>default.key</key><integer>49</integer><key>default.mod</key><integer>1572864</integer>");
  // Both files were written moments apart; an hour's difference makes the order certain.
  fs::last_write_time(local / "old/hotkey/prefs.plist", fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto hotkey = read_hotkey(dir.path());
  ASSERT_TRUE(hotkey.has_value());
  EXPECT_EQ(hotkey->key_code, 49);
  // The stored 1572864 is 0x100000 + 0x80000 and comes back as 0x900, so the mask is translated,
  // not copied.
  EXPECT_EQ(hotkey->modifiers, 0x900u);
}

TEST(Alfred, OddHotkeyPreferencesGiveNone) {
  // In turn: a key number that is too large, a missing modifier entry, and a key given as text.
  const char* cases[] = {
      "<key>default.key</key><integer>70000</integer><key>default.mod</key><integer>0</integer>",
      "<key>default.key</key><integer>49</integer>",
      "<key>default.key</key><string>49</string><key>default.mod</key><integer>0</integer>",
  };
  for (const char* entries : cases) {
    // A fresh folder per case keeps one case's preferences from being read in the next.
    TempDir dir;
    write_prefs(dir / "Alfred.alfredpreferences/preferences/local/m/hotkey/prefs.plist", entries);
    EXPECT_FALSE(read_hotkey(dir.path()).has_value()) << entries;
  }
}

}  // namespace
}  // namespace quorvel_mac_core::alfred
