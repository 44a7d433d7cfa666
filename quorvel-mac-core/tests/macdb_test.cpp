/*
 * Runs the mac.db store and the backup functions around it against real SQLite files in a
 * temporary folder. Most tests open the database through the fixture, change it through MacDb and
 * then check either what the API returns or what a second, raw SQLite connection finds in the same
 * file; raw connections also plant damage that the API would not write. The later tests work on a
 * backups folder next to the database: which copies are kept, swept or passed over, when the daily
 * copy is due, and how a damaged database is replaced from a copy. Names there carry their date,
 * so the tests choose a copy's age by choosing its name.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/macdb_backup.hpp"
#include "quorvel_mac_core/macdb.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::macdb {
namespace {

namespace fs = std::filesystem;
using command_type::Binding;
using command_type::BindingRole;
using testing::TempDir;

// Works on a connection of its own, so the change reaches the file behind the back of an open
// MacDb. It returns void because ASSERT macros need that; a failure leaves this helper but does
// not stop the test that called it.
void exec(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Gives the first column of the first row. -1 stands for no row and also for SQL that could not be
// prepared, since stepping a null statement is an error, so a comparison with an expected count
// still fails.
std::int64_t scalar(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::int64_t v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return v;
}

class MacDbTest : public ::testing::Test {
 protected:
  // Uses the same path on every call, so a second call within a test reopens the existing file.
  // The check is EXPECT because ASSERT cannot be used in a function that returns a value.
  MacDb open() {
    auto db = MacDb::open(tmp / "mac.db");
    EXPECT_TRUE(db);
    return std::move(*db);
  }
  // Belongs to the fixture, which gtest builds anew for each test, and outlives the databases
  // opened in a test body.
  TempDir tmp;
};

TEST_F(MacDbTest, CreatesSchemaVersionOneOnceAndReopens) {
  {
    // The inner scope closes this first connection, so that the second open further down meets a
    // finished file.
    MacDb db = open();
    auto created = db.meta("created_ms");
    // Two layers are checked: the outer result says that the read worked, the inner optional that
    // the key has a value.
    ASSERT_TRUE(created && *created);
    EXPECT_GT(std::stoll(**created), 0);
  }
  EXPECT_EQ(scalar(tmp / "mac.db", "PRAGMA user_version"), 1);
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), 6);
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT count(*) FROM sqlite_master WHERE name = 'habits_query'"), 1);
  MacDb again = open();
  // Creating the schema left one row in meta; opening again must not add another.
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT count(*) FROM meta"), 1);
}

TEST_F(MacDbTest, NewerVersionIsRefusedAndKeptIntact) {
  // The schema's own version is 1, so 2 is the smallest version that counts as newer.
  exec(tmp / "mac.db", "CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA user_version = 2;");
  auto db = MacDb::open(tmp / "mac.db");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().code, ErrorCode::database);
  EXPECT_EQ(db.error().message, "数据文件来自更新版本的 Quorvel，请升级后再使用");
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT count(*) FROM t"), 1);
  // The version has to be checked before any table is created: a foreign file gains no meta table
  // and keeps its row in t.
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT count(*) FROM sqlite_master WHERE name = 'meta'"), 0);
}

TEST_F(MacDbTest, AppCacheRoundTripsAndDamagedNamesAreReported) {
  MacDb db = open();
  // Given in descending path order, so that the loaded order cannot be mistaken for insertion
  // order. The second entry carries an empty string, an empty name list and -1, which must come
  // back as they were.
  std::vector<CachedApp> apps = {
      {"app:com.b", "com.b", "/Applications/B.app", "B", "Bee", {"bee", "蜜蜂"}, 42, false},
      {"app:path:/Applications/A.app", "", "/Applications/A.app", "A", "A", {}, -1, true},
  };
  ASSERT_TRUE(db.save_app_cache(apps));
  auto loaded = db.load_app_cache();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0], apps[1]);  // ordered by path
  EXPECT_EQ((*loaded)[1], apps[0]);

  // '{}' is valid JSON but an object where a list belongs, so checking that the text parses is not
  // enough to catch it. One such row fails the whole load.
  exec(tmp / "mac.db", "UPDATE app_cache SET names_json = '{}' WHERE key = 'app:com.b'");
  auto damaged = db.load_app_cache();
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().message, "应用缓存已损坏");
  // Clearing works although a row cannot be read, which is the way out of a damaged cache.
  ASSERT_TRUE(db.clear_app_cache());
  EXPECT_TRUE(db.load_app_cache()->empty());
}

TEST_F(MacDbTest, LaunchesCountUpAndKeepTheLaterTime) {
  MacDb db = open();
  ASSERT_TRUE(db.record_launch("cmd:1", 100));
  ASSERT_TRUE(db.record_launch("cmd:1", 250));
  // 2^64 - 1 does not fit SQLite's signed 64-bit integers. It is stored as INT64_MAX; a plain
  // conversion would turn it into -1 and make the latest launch look like the earliest.
  ASSERT_TRUE(db.record_launch("app:x", ~0ull));
  auto usage = db.usage();
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->at("cmd:1"), (ItemUsage{2, 250}));
  EXPECT_EQ(usage->at("app:x").last_launch_ms, static_cast<std::uint64_t>(INT64_MAX));
}

TEST_F(MacDbTest, HabitsPreferHitsThenRecency) {
  MacDb db = open();
  // Three hits at time 10 stand against one at time 99: the number of hits decides first, so
  // app:safari wins although it is older.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.record_habit("sa", "app:safari", 10));
  ASSERT_TRUE(db.record_habit("sa", "cmd:7", 99));
  EXPECT_EQ(db.top_habit("sa").value(), "app:safari");
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT hits FROM habits WHERE item_key = 'app:safari'"), 3);
  // These two bring cmd:7 to three hits as well. With the hits equal, its time 101 beats 10.
  ASSERT_TRUE(db.record_habit("sa", "cmd:7", 100));
  ASSERT_TRUE(db.record_habit("sa", "cmd:7", 101));
  EXPECT_EQ(db.top_habit("sa").value(), "cmd:7");  // equal hits, more recent
  // A query without habits is a success holding nullopt, not an error.
  EXPECT_EQ(db.top_habit("none").value(), std::nullopt);
  // The result counts rows and not hits: six hits were recorded, but for two pairs of query and
  // item.
  EXPECT_EQ(db.clear_habits().value(), 2u);
  EXPECT_EQ(db.top_habit("sa").value(), std::nullopt);
}

TEST_F(MacDbTest, ImportedHabitsKeepTheLargerValues) {
  MacDb db = open();
  ASSERT_TRUE(db.record_habit("q", "k", 500));
  // Together with the call above this makes five hits, last at 500.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(db.record_habit("q", "k", 500));
  // For q the import offers 2 hits at 100, both below the stored 5 and 500, so neither value
  // changes. The entry still counts towards the returned 2.
  EXPECT_EQ(db.import_habits({{"q", "k", 2, 100}, {"n", "m", 7, 9}}).value(), 2u);
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT hits FROM habits WHERE query_norm = 'q'"), 5);
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT last_ms FROM habits WHERE query_norm = 'q'"), 500);
  // 9 is larger than 5 and replaces it. The values are not added, which would give 14, so
  // importing the same list twice does no harm.
  ASSERT_TRUE(db.import_habits({{"q", "k", 9, 600}}));
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT hits FROM habits WHERE query_norm = 'q'"), 9);
  EXPECT_EQ(scalar(tmp / "mac.db", "SELECT hits FROM habits WHERE query_norm = 'n'"), 7);
}

TEST_F(MacDbTest, HidingOrdersNewestFirstAndUnhidingIsIdempotent) {
  MacDb db = open();
  ASSERT_TRUE(db.set_hidden("app:b", "B", true, 10));
  ASSERT_TRUE(db.set_hidden("app:a", "A", true, 10));
  ASSERT_TRUE(db.set_hidden("app:c", "C", true, 5));
  // Hiding an item again replaces its title and time instead of adding a row, which moves app:c
  // from last place at 5 to first at 20.
  ASSERT_TRUE(db.set_hidden("app:c", "C2", true, 20));
  EXPECT_EQ(db.hidden().value(), (std::vector<HiddenItem>{{"app:c", "C2"}, {"app:a", "A"}, {"app:b", "B"}}));
  ASSERT_TRUE(db.set_hidden("app:a", "", false, 0));
  // app:zz was never hidden; showing it again still succeeds and changes nothing.
  ASSERT_TRUE(db.set_hidden("app:zz", "", false, 0));
  EXPECT_EQ(db.hidden_keys().value(), (std::set<std::string>{"app:b", "app:c"}));
}

TEST_F(MacDbTest, BindingsStorePruneAndSkipUnknownRoles) {
  MacDb db = open();
  ASSERT_TRUE(db.set_binding(1, Binding{BindingRole::app, "com.a"}));
  ASSERT_TRUE(db.set_binding(2, Binding{BindingRole::open_with, "com.b"}));
  // Command 2 has one binding at a time: this one replaces open_with.
  ASSERT_TRUE(db.set_binding(2, Binding{BindingRole::in_terminal, "com.t"}));
  ASSERT_TRUE(db.set_binding(3, Binding{BindingRole::app, "com.c"}));
  exec(tmp / "mac.db", "PRAGMA ignore_check_constraints = 1; INSERT INTO command_bindings VALUES (9, 'weird', 'x')");
  auto all = db.bindings();
  ASSERT_TRUE(all);
  // The row with the unknown role is left out and the others still load, unlike the app cache,
  // where one bad row fails the load.
  EXPECT_EQ(all->size(), 3u);
  EXPECT_EQ(all->at(2), (Binding{BindingRole::in_terminal, "com.t"}));
  ASSERT_TRUE(db.set_binding(3, std::nullopt));
  // The argument lists the commands to keep. 3 is already gone through nullopt, and 5 has no
  // binding, which does not matter, so command 1 remains.
  EXPECT_EQ(db.prune_bindings({1, 5}).value(), 2u);  // 2 and the unknown row 9
  EXPECT_EQ(db.bindings()->size(), 1u);
}

TEST_F(MacDbTest, NormalizedHabitQueriesHaveOneToSixteenCharacters) {
  // Full-width letters become ordinary ones, capitals become small, and the spaces around them go.
  EXPECT_EQ(normalize_query("  Ｆｏｏ "), "foo");
  // The ideographic space U+3000 counts as a space too, so nothing is left, and an empty query is
  // no habit.
  EXPECT_EQ(normalize_query(" \u3000 "), std::nullopt);
  EXPECT_EQ(normalize_query("abcdefghijklmnop"), "abcdefghijklmnop");
  // Seventeen letters, one too many: the query is refused, not cut to sixteen.
  EXPECT_EQ(normalize_query("abcdefghijklmnopq"), std::nullopt);
  // Sixteen characters but 48 bytes in UTF-8, which shows that the limit counts characters.
  EXPECT_EQ(normalize_query("微信微信微信微信微信微信微信微信"), "微信微信微信微信微信微信微信微信");
}

TEST_F(MacDbTest, HabitLookupDoesNotWaitBehindAnOpenWrite) {
  MacDb db = open();
  ASSERT_TRUE(db.record_habit("q", "k", 1));
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open((tmp / "mac.db").c_str(), &writer), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, and the DELETE stays uncommitted, so the habit
  // is gone for this connection alone.
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM habits;", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(db.top_habit("q").value(), "k");  // sees the last committed state
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
}

TEST_F(MacDbTest, BackupKeepsTheNewestTenCopiesOnly) {
  MacDb db = open();
  fs::path backups = tmp / "backups";
  fs::create_directory(backups);
  // Twelve files dated 10 to 21 January 2000. Their content plays no part in the pruning, so they
  // can be empty.
  for (int i = 10; i < 22; ++i) testing::write_text(backups / ("mac-200001" + std::to_string(i) + "-000000.db"), "");
  testing::write_text(backups / "commands-1.db", "");
  // The new copy makes thirteen. It stays together with the nine dated 13 to 21, and the three
  // from 10 to 12 go; the last lines check the newest of those three.
  auto copy = engine::backup_macdb(db, backups);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(fs::exists(*copy));
  EXPECT_EQ(scalar(*copy, "PRAGMA user_version"), 1);
  int macs = 0;
  for (const auto& e : fs::directory_iterator(backups)) macs += e.path().filename().string().starts_with("mac-");
  EXPECT_EQ(macs, 10);
  EXPECT_TRUE(fs::exists(backups / "commands-1.db"));
  EXPECT_TRUE(fs::exists(backups / "mac-20000121-000000.db"));
  EXPECT_FALSE(fs::exists(backups / "mac-20000112-000000.db"));
}

// Opens without the create flag, so a wrong path gives an empty string instead of a new database.
// The text is copied into the string before the statement is finalized, because SQLite's pointer
// is not valid after that.
std::string text_of(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::string v = sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return v;
}

// What a kill half-way through a copy leaves: the copy under its unfinished name with SQLite's files beside it.
// It never counts among the ten kept, and the sweep at start takes it and nothing else.
TEST_F(MacDbTest, ACopyCutOffHalfWayNeverCountsAndIsSwept) {
  MacDb db = open();
  const fs::path backups = tmp / "backups";
  fs::create_directory(backups);
  // Ten copies are there already, so one more must push out exactly the oldest.
  for (int i = 10; i < 20; ++i) testing::write_text(backups / ("mac-200001" + std::to_string(i) + "-000000.db"), "");
  // Dated 2099, these would rank as the newest if they were counted, and would push real copies
  // out.
  const std::vector<std::string> torn = {"mac-20991231-235959.db.partial", "mac-20991231-235959.db.partial-wal",
                                         "mac-20991231-235959.db.partial-shm"};
  for (const auto& name : torn) testing::write_text(backups / name, std::string(4096, 'x'));
  // Has the prefix and the ending but no date, so it is neither counted as a copy nor swept.
  testing::write_text(backups / "mac-notes.db", "the user's");
  testing::write_text(backups / "commands-1.db", "");

  auto copy = engine::backup_macdb(db, backups);
  ASSERT_TRUE(copy);
  // One file in rollback journaling: opening it leaves nothing beside it.
  EXPECT_EQ(text_of(*copy, "PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(fs::exists(copy->string() + "-wal"));
  EXPECT_EQ(engine::dated_copies(backups).size(), 10u);
  EXPECT_FALSE(fs::exists(backups / "mac-20000110-000000.db"));
  // Making a backup leaves unfinished files alone; removing them is the sweep's task.
  for (const auto& name : torn) EXPECT_TRUE(fs::exists(backups / name)) << name;

  EXPECT_EQ(engine::sweep_backups_folder(backups), std::nullopt);
  for (const auto& name : torn) EXPECT_FALSE(fs::exists(backups / name)) << name;
  EXPECT_EQ(engine::dated_copies(backups).size(), 10u);
  EXPECT_TRUE(fs::exists(*copy));
  EXPECT_TRUE(fs::exists(backups / "mac-notes.db"));
  EXPECT_TRUE(fs::exists(backups / "commands-1.db"));
}

TEST_F(MacDbTest, ABackupsFolderThatCannotTakeCopiesIsToldApart) {
  const fs::path backups = tmp / "backups";
  // The link's target does not exist yet, so this first case is a dangling link.
  fs::create_directory_symlink(tmp / "nowhere", backups);
  EXPECT_NE(engine::sweep_backups_folder(backups), std::nullopt);
  fs::create_directory(tmp / "nowhere");  // a link to a folder: copies are not written through it either
  EXPECT_NE(engine::sweep_backups_folder(backups), std::nullopt);
  // Removes the link itself and not the folder it points to, which frees the name for the next
  // case.
  fs::remove(backups);
  testing::write_text(backups, "a file");
  EXPECT_NE(engine::sweep_backups_folder(backups), std::nullopt);
  fs::remove(backups);
  fs::create_directory(backups);
  EXPECT_EQ(engine::sweep_backups_folder(backups), std::nullopt);
}

TEST_F(MacDbTest, DailyBackupRunsOnlyAfterADay) {
  MacDb db = open();
  fs::path backups = tmp / "backups";
  fs::create_directory(backups);
  // The log file appears once something is written to it, so its absence at the end proves that no
  // run logged a warning.
  logging::Logger log(tmp / "log");
  auto count = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(backups)) n += e.is_regular_file();
    return n;
  };
  auto now = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  ASSERT_TRUE(db.set_meta("last_backup_ms", std::to_string(now() + 100000)));  // in the future
  engine::daily_backup(db, backups, log);
  EXPECT_EQ(count(), 0);
  // A day less a minute ago. The minute keeps a slow test run from crossing the limit.
  ASSERT_TRUE(db.set_meta("last_backup_ms", std::to_string(now() - 86'400'000 + 60'000)));
  engine::daily_backup(db, backups, log);
  EXPECT_EQ(count(), 0);
  // A stored time that is not a number counts as none, so a copy is due. Otherwise one bad value
  // would stop the daily copies for good.
  ASSERT_TRUE(db.set_meta("last_backup_ms", "garbage"));
  engine::daily_backup(db, backups, log);
  EXPECT_EQ(count(), 1);
  // A successful copy stores its own time over the bad value.
  EXPECT_GT(std::stoll(db.meta("last_backup_ms").value().value()), now() - 60'000);
  EXPECT_FALSE(fs::exists(tmp / "log"));
}

TEST_F(MacDbTest, FailedDailyBackupOnlyLogs) {
  MacDb db = open();
  logging::Logger log(tmp / "log");
  engine::daily_backup(db, tmp / "no-such-folder", log);
  EXPECT_NE(testing::read_text(tmp / "log").find("WARN mac.db backup failed"), std::string::npos);
  // A failed copy stores no time, so the next call tries again instead of waiting a day.
  EXPECT_EQ(db.meta("last_backup_ms").value(), std::nullopt);
}

// A damaged mac.db gives way to the newest dated copy that SQLite finds whole and that has the schema; copies
// that are damaged, empty or of another version are passed over, and without any the new file is empty.
TEST_F(MacDbTest, ADamagedFileIsReplacedByTheNewestSoundCopy) {
  const fs::path backups = tmp / "backups";
  fs::create_directory(backups);
  {
    // The scope closes the database before its file is damaged below.
    MacDb db = open();
    ASSERT_TRUE(db.set_binding(1, Binding{BindingRole::open_with, "com.old"}));
    ASSERT_TRUE(db.backup_to(backups / "mac-20260101-000000.db"));
    ASSERT_TRUE(db.set_binding(2, Binding{BindingRole::app, "com.newer"}));
    ASSERT_TRUE(db.backup_to(backups / "mac-20260102-000000.db"));
    ASSERT_TRUE(db.backup_to(backups / "mac-20260104-000000.db"));
  }
  // Copies are tried from the newest: 5 January is empty, 4 January has version 2, 3 January is
  // garbage, so 2 January is the first that will do.
  exec(backups / "mac-20260104-000000.db", "PRAGMA user_version = 2");
  testing::write_text(backups / "mac-20260103-000000.db", std::string(8192, 'x'));
  testing::write_text(backups / "mac-20260105-000000.db", "");
  const auto damage = [&] {
    // The sidecar files go first, so that nothing of the old database can be read back from them.
    for (const char* sidecar : {"-wal", "-shm"}) fs::remove(tmp / ("mac.db" + std::string(sidecar)));
    testing::write_text(tmp / "mac.db", std::string(8192, 'x'));
  };
  damage();

  {
    auto restored = MacDb::open_or_replace(tmp / "mac.db", backups);
    ASSERT_TRUE(restored) << restored.error().message;
    ASSERT_TRUE(restored->set_aside.has_value());
    // The damaged file is moved aside with its bytes unchanged, not deleted.
    EXPECT_EQ(testing::read_text(*restored->set_aside), std::string(8192, 'x'));
    EXPECT_EQ(restored->restored_from, backups / "mac-20260102-000000.db");
    const auto bindings = restored->db.bindings();
    ASSERT_TRUE(bindings);
    // Two bindings tell the copy of 2 January from that of 1 January, which holds one.
    EXPECT_EQ(bindings->size(), 2u);
    EXPECT_EQ(bindings->at(1), (Binding{BindingRole::open_with, "com.old"}));
    EXPECT_EQ(testing::read_text(backups / "mac-20260103-000000.db"), std::string(8192, 'x'));  // copies untouched
  }
  damage();
  // With both sound copies gone, the three left are all unusable, so a new, empty database is the
  // expected outcome.
  for (const char* name : {"mac-20260101-000000.db", "mac-20260102-000000.db"}) fs::remove(backups / name);
  auto fresh = MacDb::open_or_replace(tmp / "mac.db", backups);
  ASSERT_TRUE(fresh) << fresh.error().message;
  EXPECT_TRUE(fresh->set_aside.has_value());
  EXPECT_EQ(fresh->restored_from, std::nullopt);
  EXPECT_TRUE(fresh->db.bindings()->empty());
}

// The daily copy reads only the time since the stored one: a day passing is, to it, the deferred time lying a day
// further back.
TEST_F(MacDbTest, AReplacedFileMakesNoDailyCopyUntilADayHasPassed) {
  MacDb db = open();
  const fs::path backups = tmp / "backups";
  fs::create_directory(backups);
  logging::Logger log(tmp / "log");
  engine::defer_daily_backup(db, log);
  engine::daily_backup(db, backups, log);
  EXPECT_TRUE(fs::is_empty(backups)) << "at once";
  const auto stored = db.meta("last_backup_ms");
  ASSERT_TRUE(stored && *stored);
  const std::int64_t deferred = std::stoll(**stored);
  // Counts back from the time first stored, so the calls do not add up.
  const auto passed = [&](std::int64_t ms) {
    ASSERT_TRUE(db.set_meta("last_backup_ms", std::to_string(deferred - ms)));
    engine::daily_backup(db, backups, log);
  };
  passed(86'400'000 - 60'000);
  EXPECT_TRUE(fs::is_empty(backups)) << "a minute before a day";
  passed(86'400'000 + 60'000);
  EXPECT_EQ(engine::dated_copies(backups).size(), 1u) << "a minute after a day";
}

}  // namespace
}  // namespace quorvel_mac_core::macdb
