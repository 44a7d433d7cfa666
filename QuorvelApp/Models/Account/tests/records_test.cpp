/*
 * Checks how account records are read from JSON, compared and written back, and how secrets are
 * wiped. Two ways of reading appear: fromJson yields the record itself for input known to be good,
 * while json_rules::decode yields a result that can be tested for failure. The common thread is
 * which keys may be left out: optional ones read as empty, required ones make the decode fail. No
 * model or engine is involved; the fixture header is used for its sample state.
 */
#include <gtest/gtest.h>

#include "quorvel_app/account/account_records.hpp"
#include "quorvel_app/shell/json_rules.hpp"
#include "support/account_fixture.hpp"

namespace quorvel_app::account {
namespace {

using nlohmann::json;
using testing::stateJson;

TEST(AccountRecords, SyncStatusWithoutOptionalKeysEqualsOneWithNulls) {
  json bare = {{"enabled", true}, {"running", false}, {"ok", true},
               {"paused", false}, {"text", "已同步"}, {"tone", "neutral"}};
  // Takes a copy and adds explicit nulls, so the two inputs differ only in absent against null,
  // which must read alike.
  auto withNulls = bare;
  withNulls["error"] = nullptr;
  withNulls["last_sync_ms"] = nullptr;
  auto a = SyncStatus::fromJson(bare);
  EXPECT_FALSE(a.error);
  EXPECT_FALSE(a.lastSyncMs);
  EXPECT_EQ(a.tone, "neutral");
  EXPECT_EQ(a, SyncStatus::fromJson(withNulls));
}

TEST(AccountRecords, DeviceListNeedsItsKeyAndAcceptsAnEmptyList) {
  // An empty list is a valid answer, but a reply without the key is not one and must not pass for
  // "no devices".
  EXPECT_FALSE(json_rules::decode<DeviceList>(json::object()));
  auto empty = json_rules::decode<DeviceList>(json{{"devices", json::array()}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->devices.empty());
}

TEST(AccountRecords, DeviceRowWithoutSpaceAndVersionWithOrWithoutCount) {
  json row = {{"device_id", "d1"},
              {"name", "Mac"},
              {"platform", "macos"},
              {"platform_text", "macOS"},
              {"current", true},
              {"removed", false},
              {"last_sync_text", "还没有同步"},
              {"created_text", "2026-01-02"},
              {"record_count", 4},
              {"remove_title", "t"},
              {"remove_message", "m"}};
  EXPECT_FALSE(DeviceRow::fromJson(row).spaceId);
  EXPECT_FALSE(VersionRow::fromJson(json{{"index", 0}, {"label", "最新状态"}}).recordCount);
  EXPECT_EQ(VersionRow::fromJson(json{{"index", 1}, {"label", "3 月 1 日"}, {"record_count", 12}}).recordCount, 12);
  // Only underscores are converted: a key without one matches unchanged.
  EXPECT_FALSE(json_rules::decode<VersionRow>(json{{"index", 1}, {"label", "x"}, {"record_count", "12"}}));
}

TEST(AccountRecords, AccountStateNeedsEveryKey) {
  for (const auto* key : {"available", "page", "choose_restore", "logged_in", "email", "unlocked", "has_key_envelope",
                          "sync_enabled", "bound", "entry", "local_commands", "default_device_name"}) {
    // A fresh state for each key, so exactly one key is absent at a time.
    auto s = stateJson("overview");
    s.erase(key);
    EXPECT_FALSE(json_rules::decode<AccountState>(s)) << key;
  }
  auto nulled = stateJson("overview");
  // Null does not count as a value for a required key, unlike the optional ones above.
  nulled["email"] = nullptr;
  EXPECT_FALSE(json_rules::decode<AccountState>(nulled));
}

TEST(AccountRecords, StatesDifferingOnlyInEntryToneAreNotEqual) {
  auto a = AccountState::fromJson(stateJson("overview"));
  auto changed = stateJson("overview");
  // The tone sits in a nested record; if equality skipped it, a change of tone alone would look
  // like no change and not be shown.
  changed["entry"]["tone"] = "danger";
  EXPECT_NE(a, AccountState::fromJson(changed));
  EXPECT_EQ(a, AccountState::fromJson(stateJson("overview")));
  // Writing and rereading must lose no field, which equality then confirms.
  EXPECT_EQ(AccountState::fromJson(a.toJson()), a);
}

TEST(AccountRecords, CloudJoinAndHistory) {
  auto join = CloudJoin::fromJson(json{{"joined", false}, {"state", stateJson("overview")}, {"join_error", "x"}});
  EXPECT_EQ(join.joinError, "x");
  // Without the state the join cannot be decoded, while an absent join_error is not the point
  // here.
  EXPECT_FALSE(json_rules::decode<CloudJoin>(json{{"joined", true}}));
  auto history = AccountHistory::fromJson(json{
      {"groups",
       json::array(
           {{{"source_index", 0},
             {"name", "Mac"},
             {"platform_text", "macOS"},
             {"current", true},
             {"snapshots", json::array({{{"version_index", 1}, {"day_text", "3 月 1 日"}, {"record_count", 0}}})}}})}});
  ASSERT_EQ(history.groups.size(), 1u);
  // The snapshot's id is its version_index, here 1, not its position 0 in the list.
  EXPECT_EQ(history.groups[0].snapshots[0].id(), 1);
}

TEST(AccountRecords, RestoreParamsWriteAllFourKeys) {
  // The values are positional: source, version, takeover, replace. The two flags differ so that
  // swapping them would show.
  auto params = RestoreParams{1, 2, true, false}.toJson();
  EXPECT_EQ(params, (json{{"source", 1}, {"version", 2}, {"takeover", true}, {"replace", false}}));
}

TEST(SecretString, WipesOnClearAndKeepsCopiesEqual) {
  SecretString a("correct horse battery staple");
  SecretString b = a;
  EXPECT_EQ(a, b);
  // Clearing the copy must leave the original whole, which the moved value confirms below.
  b.clear();
  EXPECT_TRUE(b.empty());
  SecretString moved = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT: the moved-from value is zeroed on purpose
  EXPECT_EQ(moved.str(), "correct horse battery staple");
  json params = {{"password", "secret"}, {"list", {"one", "two"}}};
  // The wipe goes down into nested lists and empties strings in place, so keys and positions
  // remain and can still be read.
  wipe(params);
  EXPECT_EQ(params["password"], "");
  EXPECT_EQ(params["list"][1], "");
}

}  // namespace
}  // namespace quorvel_app::account
