// Verified backups and reads of other library files: every copy is one self-contained file, and nothing that is
// only examined gains sidecars.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_store/store.hpp"
#include "quorvel_store/texts.hpp"
#include "support/store_fixture.hpp"

namespace quorvel_store {
namespace {

using testing::make;
namespace fs = std::filesystem;

// Bytes 18 and 19 of an SQLite header are 1 for rollback journaling and 2 for WAL.
std::pair<int, int> journal_bytes(const fs::path& db) {
  std::ifstream in(db, std::ios::binary);
  // Starts as zeros, so a missing or short file gives {0, 0}, which matches neither journal mode.
  char header[20] = {};
  in.read(header, sizeof header);
  return {header[18], header[19]};
}

bool has_sidecars(const fs::path& db) {
  return fs::exists(db.native() + "-wal") || fs::exists(db.native() + "-shm") || fs::exists(db.native() + "-journal");
}

// The folder is declared before the store because members are built in that order and destroyed in
// reverse: it exists when the store opens and outlives it.
class Backup : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Store store = testing::open_store(dir / "quorvel.db");
  // The first command fills in arguments, environment and a second alias, so comparing copy and
  // library covers more than the plain fields. The second is a bare one. Tests below count on
  // exactly two commands.
  void SetUp() override {
    Command program = make("run", "/bin/run");
    program.kind = quorvel_core::ActionKind::program;
    program.args = {"--fast"};
    program.env = {{"B", "2"}, {"A", "1"}};
    program.extra_aliases = {"执行"};
    ASSERT_TRUE(store.save(program));
    ASSERT_TRUE(store.save(make("open")));
  }
};

// Checks the copy from outside, by header, sidecars and folder listing, and then from inside, by
// reading it back and comparing it with the live library.
TEST_F(Backup, IsOneSelfContainedFileWithTheLibrary) {
  auto target = dir / "backups/commands-1.db";
  auto done = store.backup(target);
  ASSERT_TRUE(done) << done.error();
  // The live library runs in WAL mode, yet its copy must be marked for rollback journaling. A copy
  // marked as WAL would call for -wal and -shm files when opened normally.
  EXPECT_EQ(journal_bytes(target), (std::pair<int, int>{1, 1}));
  EXPECT_FALSE(has_sidecars(target));
  // The exact listing also shows that no .partial file was left behind.
  EXPECT_EQ(testing::entries(dir / "backups"), std::vector<std::string>{"commands-1.db"});
  auto copy = Store::read_snapshot(target, 10);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(*copy, store.load().value());
  // Asked a second time because the read itself could have created sidecars.
  EXPECT_FALSE(has_sidecars(target));
}

TEST_F(Backup, ThatFailsItsCheckNeverTakesItsName) {
  // Two indexes share one b-tree: the copy carries the damage and its integrity check reports it.
  ASSERT_TRUE(store.connection().exec(
      "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET rootpage=(SELECT rootpage FROM sqlite_schema WHERE "
      "name='sqlite_autoindex_commands_1') WHERE name='sqlite_autoindex_command_aliases_1'; "
      "PRAGMA writable_schema=OFF;"));
  auto failed = store.backup(dir / "backups/commands-1.db");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("备份校验失败：")) << failed.error();
  // Neither the final name nor the unfinished one may remain after a failed check.
  EXPECT_EQ(testing::entries(dir / "backups"), std::vector<std::string>{});
}

// Opening the library is what triggers the sweep. The test fills the folder with leftovers and
// lookalikes, opens the library again, and compares the full listing, so a file wrongly removed
// fails it just as one wrongly kept does.
TEST_F(Backup, OpenRemovesOnlyWhatCutOffCopiesLeft) {
  struct Left {
    const char* name;
    bool kept;
  };
  // What goes is an unfinished copy, a sidecar of one, or a discarded copy, and only under a name
  // the maker could have written. commands-5.db.partial goes, but commands-x.db.partial stays
  // because x is not a number. A finished mac copy keeps its -wal.
  const std::vector<Left> table = {
      {"commands-5.db.partial", false},
      {"commands-5.db.partial-journal", false},
      {"before-batch-6.db.partial", false},
      {"before-review-7.db.partial-journal", false},
      {"schema-v3-8.db.partial", false},
      {"commands-5.db.partial-wal", false},
      {"mac-20260101-000000.db.partial", false},
      {"mac-20260101-000000.db.partial-wal", false},
      {"mac-20260101-000000.db.partial-shm", false},
      {".commands-3.db.discarded", false},
      {"mac-20260102-000000.db", true},
      {"mac-20260102-000000.db-wal", true},
      {".notes.discarded", true},
      {"commands-1.db-journal", true},  // zero bytes, beside the finished copy
      {"x.db", true},
      {"x.db-journal", true},
      {"notes.partial", true},
      {"x.db.partial", true},
      {"commands-x.db.partial", true},
      {"schema-v3.db.partial", true},
      {"mac-2.db.partial", true},
  };
  const fs::path backups = dir / "backups";
  ASSERT_TRUE(store.backup(backups / "commands-1.db"));
  for (const Left& left : table) {
    std::ofstream out(backups / left.name);
    // This journal lies beside a real copy that is read at the end. SQLite ignores an empty
    // journal, while one with content could be taken for a transaction to roll back.
    if (std::string_view(left.name) != "commands-1.db-journal") out << "left here";
  }
  // A folder stays even when its name fits the pattern of an unfinished copy.
  fs::create_directory(backups / "commands-9.db.partial");

  Store reopened = testing::open_store(dir / "quorvel.db");
  std::vector<std::string> expected = {"commands-1.db", "commands-9.db.partial"};
  for (const Left& left : table) {
    if (left.kept) expected.push_back(left.name);
  }
  // The comparison is by position, so the expected names are put in sorted order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(testing::entries(backups), expected);
  auto copy = Store::read_snapshot(backups / "commands-1.db", 10);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->size(), 2u);
}

// The first two names would be swept from a real backups folder. Here backups is a link to someone
// else's folder, so even those must survive.
TEST(BackupsFolder, ThatIsALinkIsLeftAlone) {
  testing::TempDir data;
  const fs::path theirs = data / "theirs";
  fs::create_directory(theirs);
  fs::create_directory_symlink(theirs, data / "backups");
  const std::vector<std::string> names = {"commands-5.db.partial", "commands-5.db.partial-journal", "notes.partial",
                                          "x.db", "x.db-journal"};
  for (const auto& name : names) std::ofstream(theirs / name) << "theirs";

  Store opened = testing::open_store(data / "quorvel.db");
  EXPECT_EQ(testing::entries(theirs), names);
}

// The dangling link is the subtle case: an existence check that follows links reports nothing
// there. The target has to be examined as an entry in its own right, whatever it points to.
TEST_F(Backup, RefusesAnyExistingEntryAtTheTarget) {
  auto file = dir / "taken.db";
  std::ofstream(file) << "keep me";
  auto dangling = dir / "dangling.db";
  fs::create_symlink(dir / "nowhere.db", dangling);
  auto link_to_file = dir / "link.db";
  fs::create_symlink(file, link_to_file);
  auto folder = dir / "folder.db";
  fs::create_directory(folder);

  for (const auto& target : {file, dangling, link_to_file, folder}) {
    auto refused = store.backup(target);
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error(), texts::backup_target_exists);
  }
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "keep me");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(dir / "nowhere.db"));
}

TEST_F(Backup, FolderThatCannotBeMadeFailsTheBackup) {
  StoreEnv env;
  // Fails only for a folder named backups and passes the rest to the real function, so the store
  // itself can still open and the error comes from the backup alone.
  env.create_directories = [](const fs::path& folder) {
    return folder.filename() == "backups" ? std::make_error_code(std::errc::read_only_file_system)
                                          : StoreEnv::system_create_directories(folder);
  };
  store = testing::open_store(dir / "other.db", env);
  auto failed = store.backup(dir / "backups/x.db");
  ASSERT_FALSE(failed);
  // The system's own message reaches the caller without a prefix.
  EXPECT_EQ(failed.error(), std::make_error_code(std::errc::read_only_file_system).message());
  EXPECT_FALSE(fs::exists(dir / "backups"));
}

// The old file is switched to WAL first, since a plain copy of its pages would carry that mark
// along. The copy made before an upgrade must be as self-contained as an ordinary backup.
TEST(UpgradeCopy, IsSelfContainedToo) {
  testing::TempDir dir;
  testing::build_fixture(dir / "quorvel.db", 3);
  testing::run_sql(dir / "quorvel.db", "PRAGMA journal_mode=WAL");
  Store store = testing::open_store(dir / "quorvel.db");
  auto names = testing::entries(dir / "backups");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(journal_bytes(dir / "backups" / names[0]), (std::pair<int, int>{1, 1}));
}

// A plain file named backups makes the folder impossible to create. Without a copy the upgrade
// must not start, so the version is still 2 afterwards.
TEST(UpgradeCopy, FailureLeavesTheFileUntouched) {
  testing::TempDir dir;
  auto path = dir / "quorvel.db";
  testing::build_fixture(path, 2);
  std::ofstream(dir / "backups") << "a file where the folder should be";
  auto store = Store::open(path);
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().starts_with(texts::fill(texts::upgrade_backup_failed, ""))) << store.error();
  auto db = Connection::open(path.string(), 1);
  EXPECT_EQ(testing::scalar(*db, "PRAGMA user_version"), 2);
}

// ---- snapshots ----

TEST(Snapshot, AcceptsOnlyVersionsOneToFive) {
  // The three versions lie just outside the accepted range: 0, which a file has when none was set,
  // then 6 and -1. Each file has a commands table, so the version is what gets it refused.
  testing::TempDir dir;
  testing::run_sql(dir / "v0.db", "CREATE TABLE commands(x)");
  testing::run_sql(dir / "v6.db", "CREATE TABLE commands(x); PRAGMA user_version=6");
  testing::run_sql(dir / "neg.db", "CREATE TABLE commands(x); PRAGMA user_version=-1");
  for (const char* name : {"v0.db", "v6.db", "neg.db"}) {
    auto read = Store::read_snapshot(dir / name, 10);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error(), texts::snapshot_version) << name;
  }
}

// The fixture holds three commands. A limit of 3 accepts them all, and a limit of 2 fails the read
// instead of returning the first two. Fields that version 2 did not have come back empty.
TEST(Snapshot, ReadsAnOldVersionUpToTheLimit) {
  testing::TempDir dir;
  testing::build_fixture(dir / "v2.db", 2);
  auto read = Store::read_snapshot(dir / "v2.db", 3);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_TRUE((*read)[0].category.empty());
  EXPECT_TRUE((*read)[0].extra_aliases.empty());
  auto over = Store::read_snapshot(dir / "v2.db", 2);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), texts::snapshot_too_many);
  // Reading must not upgrade the file, so its version is still 2.
  auto db = Connection::open((dir / "v2.db").string(), 1);
  EXPECT_EQ(testing::scalar(*db, "PRAGMA user_version"), 2);
}

// The inner block closes the store, which leaves a single file still marked as WAL. Opening such a
// file normally would create -wal and -shm beside it, so the folder is listed before and after the
// read.
TEST(Snapshot, LiveLibraryFileWithoutItsSidecarsGainsNone) {
  testing::TempDir dir;
  {
    Store store = testing::open_store(dir / "quorvel.db");
    ASSERT_TRUE(store.save(make("a")));
  }
  // Confirms the starting point: without the WAL mark the test would prove nothing.
  ASSERT_EQ(journal_bytes(dir / "quorvel.db"), (std::pair<int, int>{2, 2}));
  auto before = testing::entries(dir.path());
  auto read = Store::read_snapshot(dir / "quorvel.db", 10);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->size(), 1u);
  EXPECT_EQ(testing::entries(dir.path()), before);
}

struct Foreign {
  const char* name;
  const char* sql;
  const char* detail;
};

// Each case builds a small database from its SQL and names the detail expected inside the
// snapshot_unreadable message.
class ForeignFile : public ::testing::TestWithParam<Foreign> {};

TEST_P(ForeignFile, ThatIsNotPlainTablesIsUnreadable) {
  testing::TempDir dir;
  testing::run_sql(dir / "f.db", GetParam().sql);
  auto read = Store::read_snapshot(dir / "f.db", 10);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), texts::fill(texts::snapshot_unreadable, GetParam().detail));
}

// Each file carries an accepted version, so it gets past the version check and is refused for its
// tables. A view could run any query under the expected name, so it does not count as a table. A
// missing table gives the same message as a view.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFile,
    ::testing::Values(
        Foreign{"CommandsView",
                "CREATE TABLE t(id,alias,title,target,kind,args,enabled,revision);"
                "CREATE VIEW commands AS SELECT * FROM t; PRAGMA user_version=1;",
                "commands is not a table"},
        Foreign{"AliasesView",
                "CREATE TABLE commands(id INTEGER PRIMARY KEY,alias,title,target,kind,args,enabled,revision,"
                "working_dir,env,category); CREATE VIEW command_aliases AS SELECT 1,0,'a','a'; "
                "PRAGMA user_version=4;",
                "command_aliases is not a table"},
        Foreign{"NoCommandsTable", "CREATE TABLE other(x); PRAGMA user_version=1;", "commands is not a table"}),
    [](const auto& info) { return std::string(info.param.name); });

// A limit of zero is overrun at once, so the test needs neither a large file nor a wait.
TEST(Snapshot, ReadThatOverrunsItsTimeLimitIsStopped) {
  testing::TempDir dir;
  testing::build_fixture(dir / "v4.db", 4);
  auto read = Store::read_snapshot(dir / "v4.db", 10, SnapshotLimits{std::chrono::milliseconds(0)});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), texts::fill(texts::snapshot_unreadable, "reading took longer than the time limit"));
}

// The version and tables are in order, so only the integrity check can find the two indexes
// sharing pages. The message is compared by its opening because the rest comes from the check.
TEST(Snapshot, DamagedFileFailsTheIntegrityCheck) {
  testing::TempDir dir;
  auto path = dir / "v4.db";
  testing::build_fixture(path, 4);
  testing::run_sql(path,
                   "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET rootpage=(SELECT rootpage FROM "
                   "sqlite_schema WHERE name='sqlite_autoindex_commands_1') WHERE "
                   "name='sqlite_autoindex_command_aliases_1';");
  auto read = Store::read_snapshot(path, 10);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with(texts::fill(texts::snapshot_unreadable, ""))) << read.error();
}

}  // namespace
}  // namespace quorvel_store

namespace quorvel_store {
namespace {

// In an SQLite URI a question mark starts the parameters, a hash the fragment, and a percent sign
// an escape. Unescaped, such a path would open a different file. Saving, backing up, preflight and
// snapshot reading all have to cope.
TEST(Paths, FolderNamesWithUriCharactersWorkEverywhere) {
  testing::TempDir dir;
  auto folder = dir / "a b?c#d%e&f=g 中文";
  auto path = folder / "quorvel.db";
  {
    Store store = testing::open_store(path);
    ASSERT_TRUE(store.save(testing::make("a")));
    ASSERT_TRUE(store.backup(folder / "copy?.db"));
  }
  EXPECT_TRUE(Store::preflight_existing(path));
  auto copy = Store::read_snapshot(folder / "copy?.db", 10);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->size(), 1u);
  // Compared after the store has closed, when its WAL sidecars are gone. The listing shows that
  // both files landed under their full names.
  EXPECT_EQ(testing::entries(folder), (std::vector<std::string>{"copy?.db", "quorvel.db"}));
}

}  // namespace
}  // namespace quorvel_store
