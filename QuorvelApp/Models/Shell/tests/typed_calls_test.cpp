// The typed calls: each member's operation name, parameters and result record over the fake table.
#include <functional>

#include <gtest/gtest.h>

#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app {
namespace {

using nlohmann::json;
using testing::FakeEngine;

// Makes typed calls against a fake engine that records each request and gives prepared answers.
// One half of the tests looks at what is sent: the operation name and the JSON parameters. The
// other half prepares a reply and looks at the record or error that comes back. An answer is set
// before the call that reads it, and a later one for the same operation replaces it.
class TypedCallsTest : public ::testing::Test {
 protected:
  FakeEngine fake;
  // The fake must be declared before the engine that it opens.
  std::shared_ptr<Engine> engine = fake.open(std::make_shared<testing::ManualMainQueue>());
  // Reads the most recent request, so at least one call must have been made before.
  json lastParams() const { return fake.calls().back().paramsJson(); }
  std::string lastMethod() const { return fake.calls().back().method; }
};

TEST_F(TypedCallsTest, OperationNamesAndParameters) {
  struct Case {
    // The result is thrown away inside each entry, because this table checks only the request. No
    // answers are prepared for it.
    std::function<void(const Engine&)> call;
    const char* method;
    json params;
  };
  // Optional values that are not set are left out and not sent as null: an empty update check
  // sends {}, and a diagnosis by path alone sends only the path. Values go out unchanged, so the
  // query keeps its trailing space and the message its line break. Function and operation names do
  // not always correspond, as with the recovery key check, so the operation text must be taken
  // from here and not derived from the function name.
  const Case cases[] = {
      {[](const Engine& e) { (void)calls::engineInfo(e); }, "engine.info", json::object()},
      {[](const Engine& e) { (void)calls::catalogRescanSummary(e); }, "catalog.rescan", json::object()},
      {[](const Engine& e) { (void)calls::reveal(e, "path:/tmp"); }, "reveal", {{"key", "path:/tmp"}}},
      {[](const Engine& e) { (void)calls::itemsHide(e, "app:x"); }, "items.hide", {{"key", "app:x"}}},
      {[](const Engine& e) { (void)calls::itemOpenInTerminal(e, "k"); }, "item.open_in_terminal", {{"key", "k"}}},
      {[](const Engine& e) {
         (void)calls::launch(e, {"cmd:1", "gh ", {"a", "b"}});
       },
       "launch",
       {{"key", "cmd:1"}, {"query", "gh "}, {"args", {"a", "b"}}}},
      {[](const Engine& e) {
         (void)calls::logWrite(e, {"warn", "a\nb"});
       },
       "log.write",
       {{"level", "warn"}, {"message", "a\nb"}}},
      {[](const Engine& e) {
         (void)calls::hotkeyConflicts(e, {49, 2048});
       },
       "hotkey.conflicts",
       {{"hotkey", {{"key_code", 49}, {"modifiers", 2048}}}}},
      {[](const Engine& e) { (void)calls::updateCheck(e, {}); }, "update.check", json::object()},
      {[](const Engine& e) {
         (void)calls::updateCheck(e, {"0.4.0", "beta", std::nullopt});
       },
       "update.check",
       {{"current_version", "0.4.0"}, {"channel", "beta"}}},
      {[](const Engine& e) {
         (void)calls::catalogDiagnose(e, {std::nullopt, "/Applications/X.app"});
       },
       "catalog.diagnose",
       {{"path", "/Applications/X.app"}}},
      {[](const Engine& e) {
         (void)calls::commandsDeleteMany(e, {{{7, 3}, {9, 1}}});
       },
       "commands.delete_many",
       {{"items", {{7, 3}, {9, 1}}}}},
      {[](const Engine& e) {
         (void)calls::commandsSetEnabled(e, {{{7, 3}}, false});
       },
       "commands.set_enabled",
       {{"items", {{7, 3}}}, {"enabled", false}}},
      {[](const Engine& e) {
         (void)calls::commandsSetCategory(e, {{{7, 3}}, "工作"});
       },
       "commands.set_category",
       {{"items", {{7, 3}}}, {"category", "工作"}}},
      {[](const Engine& e) { (void)calls::recoveryApply(e, "/b.db"); }, "recovery.apply", {{"path", "/b.db"}}},
      {[](const Engine& e) { (void)calls::syncResumed(e); }, "sync.resumed", json::object()},
      {[](const Engine& e) {
         (void)calls::accountRestoreStart(e, {2, 5, true, false});
       },
       "account.restore.start",
       {{"source", 2}, {"version", 5}, {"takeover", true}, {"replace", false}}},
      {[](const Engine& e) { (void)calls::accountSecurityVerifyRecoveryKey(e, "K"); },
       "account.security.verify_secret",
       {{"recovery_key", "K"}}},
      {[](const Engine& e) {
         (void)calls::accountRecoveryConfirm(e, {"AB", "CD"});
       },
       "account.recovery.confirm",
       {{"typed", {"AB", "CD"}}}},
  };
  for (const auto& c : cases) {
    // The call and its checks stay together, since lastMethod and lastParams see only the latest
    // request.
    c.call(*engine);
    EXPECT_EQ(lastMethod(), c.method);
    EXPECT_EQ(lastParams(), c.params) << c.method;
  }
}

TEST_F(TypedCallsTest, IdRevisionPairsAreArraysOfTwoIntegers) {
  (void)calls::commandsDeleteMany(*engine, {{{42, 7}}});
  // The raw text is compared so that the exact form on the wire is fixed: each pair is an inner
  // array, here id 42 and revision 7, and not an object with named keys.
  EXPECT_EQ(fake.calls().back().params, R"({"items":[[42,7]]})");
}

TEST_F(TypedCallsTest, OkMembersAcceptDataAndReportErrors) {
  // These members look only at whether the call succeeded, so data they do not expect does no
  // harm.
  fake.reply("items.hide", R"({"ok":true,"data":{"anything":1}})");
  EXPECT_TRUE(calls::itemsHide(*engine, "app:x"));
  fake.replyError("items.hide", "invalid_argument", "命令不能隐藏");
  auto refused = calls::itemsHide(*engine, "cmd:1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid_argument");
  // Code and message pass through from the engine unchanged, so this text can reach the user as it
  // was sent.
  EXPECT_EQ(refused.error().message, "命令不能隐藏");
}

TEST_F(TypedCallsTest, LaunchWithEmptyDataHasNoInternalWindow) {
  // The data object must be there but may be empty. A missing internal key means that there is no
  // window of the app to open.
  fake.replyData("launch", json::object());
  auto result = calls::launch(*engine, {"app:x", "", {}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->internal, std::nullopt);
  fake.replyData("launch", {{"internal", "settings"}});
  EXPECT_EQ(calls::launch(*engine, {"sys:settings", "", {}})->internal, "settings");
}

TEST_F(TypedCallsTest, OnboardingAndPaneReadTheSameAnswersDifferently) {
  // Two readers share one answer: one takes only the found flag, the other also the habit count.
  fake.replyData("alfred.detect", {{"found", true}, {"habits", 12}, {"hotkey", "⌥Space"}});
  EXPECT_TRUE(calls::alfredFound(*engine)->found);
  EXPECT_EQ(calls::alfredDetect(*engine)->habits, 12);

  // The entry has an owner and nothing else. That is enough for the reader that wants owners,
  // while the detailed one needs further keys and refuses the same answer.
  fake.replyData("hotkey.conflicts", {{"conflicts", {{{"owner", "Spotlight"}}}}});
  auto owners = calls::hotkeyConflictOwners(*engine, {49, 2048});
  ASSERT_TRUE(owners);
  EXPECT_EQ(owners->owners, std::vector<std::string>{"Spotlight"});
  auto detailed = calls::hotkeyConflicts(*engine, {49, 2048});
  ASSERT_FALSE(detailed);
  EXPECT_EQ(detailed.error().message, "返回数据格式不正确");

  // The data is a plain string and no record. The quiet variant accepts it because it looks only
  // at success, and the other fails to decode it.
  fake.replyData("alfred.import_habits", "whatever");
  EXPECT_TRUE(calls::alfredImportHabitsQuietly(*engine));
  EXPECT_FALSE(calls::alfredImportHabits(*engine));
}

TEST_F(TypedCallsTest, SettingsSetSendsTheWholeObjectAndAnswersTheStoredValue) {
  Settings settings;
  settings.terminalApp = "Terminal";
  Settings stored = settings;
  // The reply carries a limit that was set only on the stored copy, so the answer can match only
  // if it was read from the reply and not echoed from the argument.
  stored.maxResults = 9;
  fake.replyData("settings.set", stored.toJson());
  auto answer = calls::settingsSet(*engine, settings);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, stored);
  // The settings are sent whole and wrapped under one key, not spread over the top level.
  EXPECT_EQ(lastParams(), (json{{"settings", settings.toJson()}}));
}

TEST_F(TypedCallsTest, ResultRecordsDecode) {
  fake.replyData("update.check", {{"status", "available"},
                                  {"current_version", "0.4.0"},
                                  {"latest_version", "0.5.0"},
                                  {"channel", "stable"},
                                  {"notes_summary", "s"},
                                  {"notes_url", "u"},
                                  {"download_page", "d"},
                                  {"install_cmd", "i"},
                                  {"mirrors", {{{"id", "m"}, {"region", "cn"}, {"base_url", "b"}, {"priority", 1}}}},
                                  {"checked_at_ms", 5}});
  auto update = calls::updateCheck(*engine, {});
  ASSERT_TRUE(update);
  // The reply has no such key, so the field stays empty and the rest of the record still decodes.
  EXPECT_EQ(update->scoopCmd, std::nullopt);
  // Mirrors decode as nested records, with base_url read into baseUrl.
  EXPECT_EQ(update->mirrors.at(0).baseUrl, "b");

  fake.replyData("sync.status", {{"enabled", true},
                                 {"running", false},
                                 {"ok", true},
                                 {"paused", false},
                                 {"text", "已同步"},
                                 {"tone", "success"},
                                 {"last_sync_ms", 9}});
  // The optional time is filled when the key is present. The event test for the same record covers
  // the case without it.
  EXPECT_EQ(calls::syncStatus(*engine)->lastSyncMs, 9);

  fake.replyData("recovery.preview",
                 {{"needed", true},
                  {"candidates",
                   {{{"path", "/b"}, {"commands", 3}, {"size", 4096}, {"sha256", "ab"}, {"modified", "2026-01-01"}}}}});
  // The value is a plain JSON number and must arrive unchanged in the nested candidate.
  EXPECT_EQ(calls::recoveryPreview(*engine)->candidates.at(0).size, 4096);

  fake.replyData("account.setup.create_keys", {{"recovery_key", "K"}, {"groups", {1, 2}}, {"groups_label", "L"}});
  // The list of numbers decodes into 64-bit integers and keeps its order.
  EXPECT_EQ(calls::accountSetupCreateKeys(*engine, "pw")->groups, (std::vector<std::int64_t>{1, 2}));
}

}  // namespace
}  // namespace quorvel_app
