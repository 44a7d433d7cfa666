// The sync bookkeeping: what the triggers queue for each kind of change, and the operations of the sync runner
// and the cloud restore over it.

#include <gtest/gtest.h>

#include <set>

#include "quorvel_store/store.hpp"
#include "quorvel_store/texts.hpp"
#include "support/store_fixture.hpp"

namespace quorvel_store {
namespace {

using testing::make;

// The defaulted comparison checks all three fields at once, so a test can state the whole expected
// row.
struct OutboxRow {
  std::int64_t seq;
  int deleted;
  int usage_only;
  friend bool operator==(const OutboxRow&, const OutboxRow&) = default;
};

class Sync : public ::testing::Test {
 protected:
  testing::TempDir dir;
  // Declared after `dir`, so it is destroyed first: the database closes before its folder is
  // removed.
  Store store = testing::open_store(dir / "quorvel.db");

  Command saved(const std::string& alias) { return store.save(make(alias)).value(); }
  // `at` throws when the command has no sync record, so a missing record fails the test instead of
  // giving an empty uid.
  std::string uid_of(std::int64_t id) { return store.command_uids().value().at(id); }
  // The first `value` unwraps the result of the call and the second the optional, so a missing
  // counter throws. The counter is kept as text.
  std::string seq_counter() { return store.sync_kv_get("outbox_seq").value().value(); }
  std::int64_t count(const std::string& sql) { return testing::scalar(store.connection(), sql); }
  std::optional<OutboxRow> outbox(const std::string& uid) {
    auto stmt = store.connection().prepare("SELECT seq,deleted,usage_only FROM sync_outbox WHERE uid=?1");
    (void)stmt->bind(1, std::string_view(uid));
    // No row gives nullopt, which lets tests tell "not queued" from a queued row. An SQL error
    // makes `value` throw instead.
    if (!stmt->step().value()) return std::nullopt;
    return OutboxRow{stmt->int64(0), static_cast<int>(stmt->int64(1)), static_cast<int>(stmt->int64(2))};
  }
  // Brings the outbox to empty, so that a test sees only what its next step queues. Each entry is
  // acknowledged with the seq it was read with, since another seq would leave the row in place. It
  // also writes a base at revision 1 for each entry in "space". A failed ASSERT here leaves only
  // this helper, not the calling test.
  void ack_everything() {
    std::vector<SyncAck> acks;
    auto pending = store.sync_outbox(1000, true).value();
    for (const auto& entry : pending) acks.push_back({entry.uid, entry.seq, 1, {}, false});
    ASSERT_TRUE(store.sync_ack("space", acks));
    ASSERT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
  }
};

// 8-4-4-4-12 lower-case hexadecimal digits, the version digit 4 and the variant one of 8, 9, a, b.
bool is_uuid_v4(const std::string& text) {
  // Checking the length first makes the fixed positions 14 and 19 below valid to read.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The dashes follow groups of 8, 4, 4 and 4 digits: 8, then 8+1+4 = 13, then 18 and 23. The
    // version and variant digits are the ones right after the dashes at 13 and 18.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(SyncUpgrade, GivesEveryCommandItsOwnRecordAndQueuesNothing) {
  testing::TempDir dir;
  testing::build_fixture(dir / "quorvel.db", 4);
  // Opening the version 4 library upgrades it, and the checks below look at what that upgrade
  // wrote.
  Store store = testing::open_store(dir / "quorvel.db");
  auto uids = store.command_uids().value();
  ASSERT_EQ(uids.size(), 3u);
  std::set<std::string> distinct;
  for (const auto& [id, uid] : uids) {
    EXPECT_TRUE(is_uuid_v4(uid)) << uid;
    distinct.insert(uid);
  }
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(testing::scalar(store.connection(), "SELECT count(*) FROM command_sync WHERE origin='local'"), 3);
  // Giving the existing commands their records must not count as a change. A counter above 0 would
  // mean that the upgrade itself had fired the queueing triggers.
  EXPECT_EQ(store.sync_kv_get("outbox_seq").value(), std::optional<std::string>("0"));
  auto install_id = store.sync_kv_get("install_id").value();
  ASSERT_TRUE(install_id);
  EXPECT_TRUE(is_uuid_v4(*install_id)) << *install_id;
  EXPECT_TRUE(store.sync_outbox(100, true).value().empty());
}

TEST_F(Sync, NewCommandQueuesOneContentChange) {
  Command a = saved("a");
  EXPECT_EQ(seq_counter(), "2");  // one raise for the command row, one for its alias row
  // Both raises belong to the same uid, so the second replaces seq 1 with 2 in the one row instead
  // of adding another.
  EXPECT_EQ(outbox(uid_of(a.id)), (OutboxRow{2, 0, 0}));
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1);
  // The bound shows that the time is in milliseconds: the present time in seconds is about a
  // thousand times smaller and would fail.
  EXPECT_GT(count("SELECT updated_at_ms FROM command_sync"), 1600000000000);
}

// Follows one row through launch, edit and launch. The flag goes from 1 to 0 and then stays 0,
// because a launch must not hide a content change that still waits to be pushed.
TEST_F(Sync, UsageOnlyStaysBelowAContentChange) {
  Command a = saved("a");
  ack_everything();
  std::string uid = uid_of(a.id);
  ASSERT_TRUE(store.record_launch(a.id, 10));
  EXPECT_EQ(outbox(uid)->usage_only, 1);
  a.title = "t";
  a = store.save(a).value();
  EXPECT_EQ(outbox(uid)->usage_only, 0);
  ASSERT_TRUE(store.record_launch(a.id, 20));
  EXPECT_EQ(outbox(uid)->usage_only, 0);
  // The second launch leaves the flag alone but still raises the seq. Without that, acknowledging
  // an earlier push would drop the row together with the newer launch.
  EXPECT_EQ(outbox(uid)->seq, std::stoll(seq_counter()));
}

TEST_F(Sync, DeletionIsQueuedUnderTheOldRecord) {
  Command a = saved("a");
  ASSERT_TRUE(store.record_launch(a.id, 10));
  // Read before the delete, because the record that links the id to its uid goes away with the
  // command.
  std::string uid = uid_of(a.id);
  ASSERT_TRUE(store.delete_command(a.id, a.revision));
  EXPECT_EQ(outbox(uid)->deleted, 1);
  EXPECT_EQ(outbox(uid)->usage_only, 0);
  EXPECT_EQ(count("SELECT count(*) FROM command_sync"), 0);
  auto entries = store.sync_outbox(10, true).value();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].uid, uid);
  EXPECT_TRUE(entries[0].deleted);
  EXPECT_FALSE(entries[0].usage_only);
  // The change time comes from the command's sync record, and with that gone the entry carries 0.
  EXPECT_EQ(entries[0].updated_at_ms, 0);
  EXPECT_FALSE(entries[0].command);
  EXPECT_FALSE(entries[0].usage);
}

// Each trigger, fired by one statement on an acknowledged library holding command 1 (aliases "a", "a2") and
// command 2 ("b"): how far the counter moves and what command 1's outbox row becomes.
struct TriggerCase {
  // Becomes the last part of the test's name, so it must be unique and may hold only letters,
  // digits and underscores.
  const char* name;
  const char* sql;
  // Counts every raise of the statement, including those for rows removed by a cascade, so it can
  // be larger than the seq in `row`.
  std::int64_t raises;
  std::optional<OutboxRow> row;  // seq given relative to the counter before the statement
};

class Triggers : public Sync, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Triggers, QueueTheChangeInTheSameStatement) {
  // The saves run in this order on a fresh library, so the commands get the ids 1 and 2 that the
  // SQL of the cases names directly. The launch gives command 1 the usage row that the usage cases
  // change.
  Command a = make("a");
  a.extra_aliases = {"a2"};
  a = store.save(a).value();
  saved("b");
  ASSERT_TRUE(store.record_launch(a.id, 1));
  ack_everything();
  std::string uid = uid_of(a.id);
  std::int64_t before = std::stoll(seq_counter());

  // Runs on a second connection, outside the Store, so only triggers kept in the database file can
  // queue the change. The foreign_keys setting belongs to a connection, which is why the cases
  // that depend on it set it themselves.
  testing::run_sql(dir / "quorvel.db", GetParam().sql);

  EXPECT_EQ(std::stoll(seq_counter()), before + GetParam().raises);
  auto expected = GetParam().row;
  // With the counter at 6 before the statement, a relative seq of 1 becomes 7.
  if (expected) expected->seq += before;
  EXPECT_EQ(outbox(uid), expected);
}

// The cascade case raises the counter three times, once for the command and once for each of its
// two aliases, yet the row keeps the first seq. The alias deletes come when the command's record
// is already gone, so they neither move the row nor turn the deletion back into a content change.
// The usage row removed by the same cascade adds nothing, in line with the last case. The insert
// for unknown command 77 raises the counter without touching command 1's row.
INSTANTIATE_TEST_SUITE_P(
    Each, Triggers,
    ::testing::Values(
        TriggerCase{"CommandUpdate", "UPDATE commands SET title='x' WHERE id=1", 1, OutboxRow{1, 0, 0}},
        TriggerCase{"CommandDeleteWithCascade", "PRAGMA foreign_keys=ON; DELETE FROM commands WHERE id=1", 3,
                    OutboxRow{1, 1, 0}},
        TriggerCase{"AliasInsert", "INSERT INTO command_aliases VALUES(1,2,'a3','a3')", 1, OutboxRow{1, 0, 0}},
        TriggerCase{"AliasUpdate", "UPDATE command_aliases SET alias='A2',alias_norm='a2' WHERE alias='a2'", 1,
                    OutboxRow{1, 0, 0}},
        TriggerCase{"AliasMovedToAnotherCommand", "UPDATE command_aliases SET command_id=1, ordinal=5 WHERE alias='b'",
                    1, OutboxRow{1, 0, 0}},
        TriggerCase{"AliasDelete", "DELETE FROM command_aliases WHERE alias='a2'", 1, OutboxRow{1, 0, 0}},
        TriggerCase{"UsageUpdate", "UPDATE command_usage SET launch_count=5 WHERE command_id=1", 1, OutboxRow{1, 0, 1}},
        TriggerCase{"UsageInsertForUnknownCommand", "PRAGMA foreign_keys=OFF; INSERT INTO command_usage VALUES(77,1,1)",
                    1, std::nullopt},
        TriggerCase{"UsageDeleteFiresNothing", "DELETE FROM command_usage WHERE command_id=1", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sync, FailedWriteQueuesNothing) {
  Command a = make("a");
  a.extra_aliases = {"shared"};
  ASSERT_TRUE(store.save(a));
  std::string before = seq_counter();
  Command b = make("b");
  b.extra_aliases = {"shared"};
  ASSERT_FALSE(store.save(b));
  // The counter lives in the same database as the commands, so the rollback of the failed save
  // also takes back the raises it had caused. The one remaining outbox row is that of the first
  // command.
  EXPECT_EQ(seq_counter(), before);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1);
}

TEST_F(Sync, OutboxFiltersUsageOnlyEntriesAndCarriesTheCommand) {
  Command a = saved("a"), b = saved("b");
  ack_everything();
  ASSERT_TRUE(store.record_launch(a.id, 99));  // usage only, lower seq
  b.title = "changed";
  b = store.save(b).value();  // content, higher seq

  // The filter has to work before the limit. The usage-only row of `a` has the lower seq, so a
  // limit of 1 applied first would pick it, drop it and return nothing although `b` is waiting.
  auto content = store.sync_outbox(1, false).value();
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0].uid, uid_of(b.id));
  EXPECT_EQ(content[0].command, b);
  EXPECT_FALSE(content[0].usage);
  EXPECT_GT(content[0].updated_at_ms, 0);

  // With usage entries included, the lowest seq comes first, so the launch of `a` is returned
  // ahead of the edit of `b`.
  auto first = store.sync_outbox(1, true).value();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].uid, uid_of(a.id));
  EXPECT_TRUE(first[0].usage_only);
  EXPECT_EQ(first[0].usage, (CommandUsage{1, 99}));
  EXPECT_EQ(store.sync_outbox(0, true).value().size(), 0u);
  // SQLite's integers are signed 64-bit, so this limit does not fit as it is. It must act as "no
  // limit" and not wrap to a negative number or fail.
  EXPECT_EQ(store.sync_outbox(UINT64_MAX, true).value().size(), 2u);
}

TEST_F(Sync, OutboxRowWithoutItsCommandComesWithoutOneAndTheOthersStillCome) {
  Command a = saved("a");
  // Written straight into the table, with a seq above that of `a` so that it comes second.
  testing::run_sql(dir / "quorvel.db", "INSERT INTO sync_outbox VALUES('ghost',100,0,0)");
  auto entries = store.sync_outbox(10, true);
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ(entries->at(0).command, a);
  EXPECT_EQ(entries->at(1).uid, "ghost");
  EXPECT_EQ(entries->at(1).seq, 100);
  // A missing command does not by itself mean a deletion, so callers have to look at `deleted` and
  // not only at whether `command` is set.
  EXPECT_FALSE(entries->at(1).deleted);
  EXPECT_FALSE(entries->at(1).command);
}

TEST_F(Sync, AckKeepsARowChangedAfterThePushButWritesItsBase) {
  Command a = saved("a");
  std::string uid = uid_of(a.id);
  auto pushed = store.sync_outbox(10, true).value().at(0);
  a.title = "edited meanwhile";
  ASSERT_TRUE(store.save(a));
  // The edit above raised the row's seq past `pushed.seq`, so this acknowledgement covers only the
  // older state. The row stays for the next push, while revision 7 and the body are still recorded
  // as what the cloud holds.
  ASSERT_TRUE(store.sync_ack("space", {{uid, pushed.seq, 7, std::string("body"), false}}));
  EXPECT_TRUE(outbox(uid));
  EXPECT_EQ(store.sync_base_revs("space").value(), (std::map<std::string, std::int64_t>{{uid, 7}}));
  EXPECT_EQ(store.sync_base_body("space", uid).value(), std::optional<std::string>("body"));
  // Bases are kept per space, so the same uid has none under another one.
  EXPECT_EQ(store.sync_base_body("other", uid).value(), std::nullopt);

  auto current = store.sync_outbox(10, true).value().at(0);
  // Now the seq matches and the row goes. An acknowledgement without a body clears the stored one
  // instead of leaving the text of revision 7 beside revision 8.
  ASSERT_TRUE(store.sync_ack("space", {{uid, current.seq, 8, std::nullopt, false}}));
  EXPECT_FALSE(outbox(uid));
  EXPECT_EQ(store.sync_base_body("space", uid).value(), std::nullopt);
}

TEST_F(Sync, KeyValueChangesApplyTogether) {
  ASSERT_TRUE(store.sync_kv_set({{"k1", std::string("v1")}, {"k2", std::string("v2")}}));
  // One call mixes a replacement, a removal and the removal of a key that was never set. The last
  // is not an error.
  ASSERT_TRUE(store.sync_kv_set({{"k1", std::string("v1b")}, {"k2", std::nullopt}, {"never", std::nullopt}}));
  EXPECT_EQ(store.sync_kv_get("k1").value(), std::optional<std::string>("v1b"));
  EXPECT_EQ(store.sync_kv_get("k2").value(), std::nullopt);
}

TEST_F(Sync, RestoredCommandTakesItsCloudRecord) {
  Command keep = saved("keep");
  std::vector<Command> expected = {keep};
  // The uid map is keyed by the normalised alias, so "Cloud" is found under "cloud".
  auto restored = store.apply_cloud_restore(expected, {make("Cloud")}, {}, false, {{"cloud", "uid-u"}}, std::nullopt);
  ASSERT_TRUE(restored) << restored.error();
  ASSERT_EQ(restored->size(), 2u);
  std::int64_t id = (*restored)[1].id;
  EXPECT_EQ(uid_of(id), "uid-u");
  EXPECT_EQ(outbox("uid-u")->deleted, 0);
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 2);  // keep's pending save and the restored command
}

TEST_F(Sync, ReplaceAllRestoreReusingARemovedRecordKeepsOnlyItsContentChange) {
  Command old = saved("old");
  std::string uid = uid_of(old.id);
  ack_everything();
  // Removing `old` queues a deletion for the very uid that the new command then takes. That
  // deletion has to give way to the content change, or the next push would delete the record of a
  // living command.
  auto restored = store.apply_cloud_restore({old}, {make("new")}, {}, true, {{"new", uid}}, std::nullopt);
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 1);
  EXPECT_EQ(outbox(uid)->deleted, 0);
  EXPECT_EQ(uid_of(restored->at(0).id), uid);
}

TEST_F(Sync, BaseRecordThatNoCommandCarriesIsQueuedForDeletion) {
  Command a = saved("a");
  ack_everything();
  std::string uid = uid_of(a.id);
  // The base names one record that `a` carries and one, "lost", that no command carries. Only the
  // second may be queued.
  CloudBase base{"space", {{uid, 3}, {"lost", 4}}};
  auto restored = store.apply_cloud_restore({a}, {}, {}, false, {}, base);
  ASSERT_TRUE(restored) << restored.error();
  // The base keeps "lost" as well, so its revision 4 is still known when the deletion is pushed.
  EXPECT_EQ(store.sync_base_revs("space").value(), (std::map<std::string, std::int64_t>{{uid, 3}, {"lost", 4}}));
  EXPECT_EQ(outbox("lost")->deleted, 1);
  // The deletion takes a fresh seq from the shared counter, like any other change.
  EXPECT_EQ(outbox("lost")->seq, std::stoll(seq_counter()));
  EXPECT_FALSE(outbox(uid));
}

TEST_F(Sync, FailedRestoreWritesNothing) {
  Command a = saved("a");
  std::string uid = uid_of(a.id);
  struct Case {
    std::map<std::string, std::string> uid_map;
    std::optional<CloudBase> base;
    std::string message;
  };
  // The first case lists record "r" twice, so the table refuses its second row after the first was
  // written. The second gives the new command a uid that `a` already holds. Both fail on a
  // constraint inside the transaction, and the reason is wrapped twice: by the step that failed
  // and by the note that nothing was written.
  const Case cases[] = {
      {{},
       CloudBase{"space", {{"r", 1}, {"r", 2}}},
       texts::fill(
           texts::nothing_written,
           texts::fill(texts::cloud_base_failed, "UNIQUE constraint failed: sync_base.space_id, sync_base.record_id"))},
      {{{"b", uid}},
       std::nullopt,
       texts::fill(texts::nothing_written,
                   texts::fill(texts::cloud_uid_duplicate, "UNIQUE constraint failed: command_sync.uid"))},
  };
  // Read once for both cases, since neither may move the counter.
  std::string before = seq_counter();
  for (const auto& c : cases) {
    auto restored = store.apply_cloud_restore({a}, {make("b")}, {}, false, c.uid_map, c.base);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error(), c.message);
    EXPECT_EQ(store.load().value(), std::vector<Command>{a});
    EXPECT_EQ(seq_counter(), before);
    EXPECT_TRUE(store.sync_base_revs("space").value().empty());
  }
}

}  // namespace
}  // namespace quorvel_store
