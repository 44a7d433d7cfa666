// Opening and upgrading the library, and reading it back.

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "quorvel_store/store.hpp"
#include "quorvel_store/texts.hpp"
#include "support/store_fixture.hpp"

namespace quorvel_store {
namespace {

using testing::TempDir;

// Replaces the clock with a constant, so the name of an upgrade copy can be predicted exactly.
StoreEnv fixed_clock(std::uint64_t nanos) {
  StoreEnv env;
  env.now_nanos = [nanos] { return nanos; };
  return env;
}

// Starts from a path whose folders do not exist, and checks both the schema and the connection
// settings that opening leaves behind.
TEST(Open, NewFileInMissingFolderGetsCurrentSchemaAndNoCopy) {
  TempDir dir;
  auto path = dir / "data/deeper/quorvel.db";
  Store store = testing::open_store(path);
  EXPECT_EQ(testing::scalar(store.connection(), "PRAGMA user_version"), 5);
  for (const char* table :
       {"commands", "command_usage", "command_aliases", "command_sync", "sync_kv", "sync_outbox", "sync_base"}) {
    EXPECT_EQ(
        testing::scalar(store.connection(),
                        std::string("SELECT count(*) FROM sqlite_schema WHERE type='table' AND name='") + table + "'"),
        1)
        << table;
  }
  // An exact count, so adding or dropping a trigger in the schema means changing it here too.
  EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM sqlite_schema WHERE type='trigger'"), 8);
  EXPECT_EQ(testing::scalar_text(store.connection(), "PRAGMA journal_mode"), "wal");
  // SQLite keeps this setting per connection and not in the file, so each open has to turn it on.
  // The same goes for synchronous, where 2 is FULL.
  EXPECT_EQ(testing::scalar(store.connection(), "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(testing::scalar(store.connection(), "PRAGMA synchronous"), 2);
  // A new library has nothing to protect, so no upgrade copy is made.
  EXPECT_FALSE(std::filesystem::exists(path.parent_path() / "backups"));
  EXPECT_TRUE(store.load()->empty());
}

// The parameter is the schema version the fixture is built with.
class Migration : public ::testing::TestWithParam<int> {};

// Reads the old file first and uses that as the yardstick twice: the copy set aside must equal it,
// and so must the library after the upgrade.
TEST_P(Migration, OldFileIsCopiedAsideThenUpgradedWithItsCommands) {
  const int version = GetParam();
  TempDir dir;
  auto path = dir / "quorvel.db";
  testing::build_fixture(path, version);
  auto before_copy = Store::read_snapshot(path, 100);
  ASSERT_TRUE(before_copy) << before_copy.error();

  Store store = testing::open_store(path, fixed_clock(1234567890123456789u));

  // For version 3 this gives schema-v3-1234567890123456789.db.
  std::string copy_name = "schema-v" + std::to_string(version) + "-1234567890123456789.db";
  EXPECT_EQ(testing::entries(dir / "backups"), std::vector<std::string>{copy_name});
  auto copy = Store::read_snapshot(dir / "backups" / copy_name, 100);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(*copy, *before_copy);

  EXPECT_EQ(testing::scalar(store.connection(), "PRAGMA user_version"), 5);
  auto commands = store.load();
  ASSERT_TRUE(commands) << commands.error();
  ASSERT_EQ(commands->size(), 3u);
  // Fields the old version lacked must read as empty both before and after, or this comparison
  // fails.
  EXPECT_EQ(*commands, *before_copy);
  const Command& code = (*commands)[0];
  EXPECT_EQ(code.id, 1);
  EXPECT_EQ(code.alias, "Code");
  // The upgrade keeps revisions as they were. Raising them would make an edit begun on the old
  // revision look stale.
  EXPECT_EQ(code.revision, 3);
  const Command& ls = (*commands)[1];
  EXPECT_EQ(ls.kind, quorvel_core::ActionKind::program);
  EXPECT_EQ(ls.args, (std::vector<std::string>{"-l", "-a"}));
  EXPECT_FALSE(ls.enabled);
  // The ids are 1, 2 and 4 in the fixture, and the gap shows that rows keep their ids instead of
  // being renumbered.
  EXPECT_EQ((*commands)[2].id, 4);
  // What survives depends on when a field arrived: working folder and environment with version 2,
  // usage with 3, category and extra aliases with 4.
  if (version >= 2) {
    EXPECT_EQ(ls.working_dir, "/tmp");
    EXPECT_EQ(ls.env, (std::map<std::string, std::string>{{"A", "1"}, {"LANG", "C"}}));
  } else {
    EXPECT_TRUE(ls.working_dir.empty());
    EXPECT_TRUE(ls.env.empty());
  }
  if (version >= 4) {
    EXPECT_EQ(code.category, "开发");
    EXPECT_EQ(code.extra_aliases, (std::vector<std::string>{"vsc", "编辑器"}));
  } else {
    EXPECT_TRUE(code.category.empty());
    EXPECT_TRUE(code.extra_aliases.empty());
    // Older files have no alias rows, so the upgrade creates one per command at ordinal 0. Without
    // it, load would refuse the library for missing alias rows.
    EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM command_aliases WHERE ordinal=0"), 3);
    EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM command_aliases"), 3);
  }
  auto usage = store.load_usage();
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->size(), version >= 3 ? 1u : 0u);

  // The upgrade queues nothing for sync, but every command is a sync record from now on.
  EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM command_sync"), 3);
  EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM sync_outbox"), 0);
  // The counter must exist and read "0"; an absent key would give an empty optional instead.
  EXPECT_EQ(store.sync_kv_get("outbox_seq").value(), std::optional<std::string>("0"));
}

INSTANTIATE_TEST_SUITE_P(EveryOldVersion, Migration, ::testing::Values(1, 2, 3, 4));

// The first store is closed by its block, so the second open meets a finished file at the current
// version. A copy is made for an upgrade, not for each open.
TEST(Open, CurrentFileOpensAgainWithoutACopy) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  {
    Store store = testing::open_store(path);
    ASSERT_TRUE(store.save(testing::make("a")));
  }
  Store store = testing::open_store(path);
  EXPECT_EQ(store.load()->size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "backups"));
}

// The refusal has to come before the switch to WAL, because that mode is written into the file.
// The journal mode is therefore checked along with the version.
TEST(Open, NewerVersionIsRefusedUntouchedAndUncopied) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  testing::run_sql(path, "CREATE TABLE future(x); PRAGMA user_version=6;");
  auto store = Store::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), texts::newer_schema);
  EXPECT_FALSE(std::filesystem::exists(dir / "backups"));
  EXPECT_FALSE(std::filesystem::exists(dir / "quorvel.db-wal"));
  auto db = Connection::open(path.string(), 1);
  EXPECT_EQ(testing::scalar(*db, "PRAGMA user_version"), 6);
  EXPECT_EQ(testing::scalar_text(*db, "PRAGMA journal_mode"), "delete");
}

// A check for versions above 5 alone would let -1 through. The whole file is compared byte for
// byte, and the folder listing shows that no sidecar or copy appeared.
TEST(Open, NegativeVersionIsRefusedBeforeAnyWrite) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  testing::run_sql(path, "CREATE TABLE strange(x); PRAGMA user_version=-1;");
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  auto store = Store::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "数据库由更新版本创建，拒绝降级写入");
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(testing::entries(dir.path()), std::vector<std::string>{"quorvel.db"});
}

struct FailedUpgrade {
  const char* name;
  const char* damage;  // applied to the version 3 fixture
  std::string message;
};

class RefusedUpgrade : public ::testing::TestWithParam<FailedUpgrade> {};

// The damage is found during the upgrade, after the copy was made. The copy stays, while the
// version is still 3 and the new alias table is absent, so no half-finished upgrade is left.
TEST_P(RefusedUpgrade, LeavesTheOldVersionAndTheCopy) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  testing::build_fixture(path, 3);
  testing::run_sql(path, GetParam().damage);
  auto store = Store::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), GetParam().message);
  EXPECT_EQ(testing::entries(dir / "backups").size(), 1u);
  auto db = Connection::open(path.string(), 1);
  EXPECT_EQ(testing::scalar(*db, "PRAGMA user_version"), 3);
  EXPECT_EQ(testing::scalar(*db, "SELECT count(*) FROM sqlite_schema WHERE name='command_aliases'"), 0);
}

// In the first case the stored normalised alias does not match what the alias gives. In the second
// the two agree, but the alias itself breaks the rule against spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedUpgrade,
    ::testing::Values(FailedUpgrade{"NormMismatch", "UPDATE commands SET alias_norm='CODE' WHERE id=1",
                                    std::string(texts::old_alias_norm_mismatch)},
                      FailedUpgrade{"AliasWithSpace", "UPDATE commands SET alias='a b', alias_norm='a b' WHERE id=2",
                                    "别名不能为空，也不能含空格或控制字符"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Open, QuickCheckProblemIsReported) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  {
    Store store = testing::open_store(path);
    // Fills both indexes with entries, so pointing one at the other's pages leaves plenty for the
    // check to find.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(store.save(testing::make("alias" + std::to_string(i))));
  }
  // An index pointed at another index's pages: quick_check notices, the file still opens.
  testing::run_sql(path,
                   "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET rootpage=(SELECT rootpage FROM "
                   "sqlite_schema WHERE name='sqlite_autoindex_command_sync_1') WHERE "
                   "name='sqlite_autoindex_command_aliases_1';");
  auto store = Store::open(path);
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().starts_with("数据库校验失败：")) << store.error();
  EXPECT_TRUE(store.error().ends_with("，保留现场，请恢复备份")) << store.error();
}

struct BrokenLibrary {
  const char* name;
  const char* damage;  // applied to an upgraded library
  std::string message;
};

class BrokenLoad : public ::testing::TestWithParam<BrokenLibrary> {};

// The damaged library still opens, since its pages are sound and only its rows contradict each
// other. Finding that is the job of load, which must refuse the whole library with the right
// message.
TEST_P(BrokenLoad, IsRefusedWithItsMessage) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  // A short-lived store upgrades the fixture and closes before the damage is done, so the damage
  // hits rows of the current schema.
  testing::build_fixture(path, 4);
  { testing::open_store(path); }
  testing::run_sql(path, GetParam().damage);
  Store store = testing::open_store(path);
  auto commands = store.load();
  ASSERT_FALSE(commands);
  EXPECT_EQ(commands.error(), GetParam().message);
}

// Command 1 has ordinals 0, 1 and 2, so moving 2 to 3 leaves a gap. Foreign keys are switched off
// where rows are to be orphaned, as SQLite would otherwise enforce the link. The orphans are tried
// in two places: id 99 lies after the last command, while deleting command 2 leaves its aliases
// between those of 1 and 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenLoad,
    ::testing::Values(
        BrokenLibrary{"OrdinalGap", "UPDATE command_aliases SET ordinal=3 WHERE command_id=1 AND ordinal=2",
                      std::string(texts::alias_rows_inconsistent)},
        BrokenLibrary{"PrimaryDiffers", "UPDATE commands SET alias='code' WHERE id=1",
                      std::string(texts::alias_rows_inconsistent)},
        BrokenLibrary{"WrongNorm", "UPDATE command_aliases SET alias_norm='VSC' WHERE alias='vsc'",
                      std::string(texts::alias_rows_inconsistent)},
        BrokenLibrary{"NoAliasRows", "DELETE FROM command_aliases WHERE command_id=2",
                      std::string(texts::alias_rows_missing)},
        BrokenLibrary{"OrphanRows", "PRAGMA foreign_keys=OFF; INSERT INTO command_aliases VALUES(99,0,'ghost','ghost')",
                      std::string(texts::orphan_alias_rows)},
        BrokenLibrary{"OrphanRowsBetweenCommands", "PRAGMA foreign_keys=OFF; DELETE FROM commands WHERE id=2",
                      std::string(texts::orphan_alias_rows)},
        BrokenLibrary{"InvalidStoredCommand", "UPDATE commands SET target='   ' WHERE id=4",
                      "目标不能为空或含 NUL 字符"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kind column holds JSON, and the bare word open is not valid JSON. Only the presence of a
// message is checked, not its wording.
TEST(Load, BareKindWordIsAJsonError) {
  TempDir dir;
  auto path = dir / "quorvel.db";
  testing::build_fixture(path, 4);
  { testing::open_store(path); }
  testing::run_sql(path, "UPDATE commands SET kind='open' WHERE id=1");
  Store store = testing::open_store(path);
  auto commands = store.load();
  ASSERT_FALSE(commands);
  EXPECT_FALSE(commands.error().empty());
}

}  // namespace
}  // namespace quorvel_store
