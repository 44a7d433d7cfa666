// Account operations against a scripted helper: the answers a real helper gives only when something on the
// computer fails.

#include <future>
#include <thread>

#include "support/engine_fixture.hpp"

namespace {

using quorvel_test::Json;
namespace fs = std::filesystem;

// Answer to "status" for a session that is signed in but still locked, shared by the sign-out and
// unlock tests.
const Json signed_in_status = {
    {"loggedIn", true}, {"email", "lee@example.com"}, {"unlocked", false}, {"hasKeyEnvelope", true}};
const std::string good_key = "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2-3456-789A";

class AccountMendsTest : public quorvel_test::EngineTest {
 protected:
  // Puts session.bin in place, the file that "remove_session" deletes. Until a test calls script,
  // the helper answers "protocol" to everything but "hello".
  void SetUp() override {
    EngineTest::SetUp();
    open({{"sync_helper", QUORVEL_SCRIPTED_HELPER}});
    fs::create_directories(data_dir / "sync");
    quorvel_test::write_text(data_dir / "sync" / "session.bin", "session");
  }
  // Replaces the whole script. The helper reads the file again for each request, so new steps
  // apply without a restart, and steps left out are gone.
  void script(const Json& steps) { quorvel_test::write_text(data_dir / "script.json", steps.dump()); }
};

TEST_F(AccountMendsTest, SignOutThatLeavesTheSessionOnDiskIsAnError) {
  script({{"status", {{"result", signed_in_status}}},
          {"auth.logout", {{"error", {{"code", "network"}, {"message", "offline"}}}}}});
  const std::size_t before = events.of_type("account_changed").size();
  // The helper's code survives as cloud_code, but its "offline" text is replaced by the engine's
  // own message.
  EXPECT_EQ(error("account.logout"),
            (Json{{"code", "cloud"}, {"cloud_code", "network"}, {"message", "暂时连不上同步服务，稍后会自动重试。"}}));
  EXPECT_EQ(events.of_type("account_changed").size(), before + 1);

  // The helper reports the same network error but deletes session.bin first, and sign-out now
  // succeeds: the file on disk decides, not the answer.
  script({{"status", {{"result", signed_in_status}}},
          {"auth.logout", {{"error", {{"code", "network"}, {"message", "offline"}}}, {"remove_session", true}}}});
  EXPECT_EQ(ok("account.logout")["page"], "login");
}

TEST_F(AccountMendsTest, AKeyTheHelperCouldNotStoreIsShownAndReported) {
  script({{"keys.init",
           {{"result",
             {{"recoveryKey", good_key},
              {"saveError", {{"code", "io"}, {"message", "无法保存同步密钥（permission denied）"}}}}}}}});
  Json info = ok("account.setup.create_keys", {{"password", "correct horse battery"}});
  EXPECT_EQ(info["recovery_key"], good_key);
  ASSERT_TRUE(events.wait_for("warning"));
  EXPECT_EQ(events.of_type("warning").back()["message"], "无法保存同步密钥（permission denied）");
}

TEST_F(AccountMendsTest, AKeyWithTooFewGroupsIsRefusedAndThePendingKeyStays) {
  script({{"keys.init", {{"result", {{"recoveryKey", good_key}}}}}});
  ok("account.setup.create_keys", {{"password", "correct horse battery"}});
  // Three groups, three groups around an empty one, and no key at all.
  for (const char* key : {"AAAA-BBBB-CCCC", "AAAA--BBBB-CCCC", ""}) {
    script({{"keys.new_recovery", {{"result", {{"recoveryKey", key}}}}}});
    EXPECT_EQ(error("account.security.new_recovery"),
              (Json{{"code", "cloud"}, {"cloud_code", "protocol"}, {"message", "同步组件没有返回恢复密钥"}}))
        << key;
  }
  // The saved file must hold the first key, so no refused answer has overwritten the pending one.
  const fs::path file = home / "key.txt";
  ok("account.recovery.save_file", {{"path", file.string()}});
  EXPECT_NE(quorvel_test::read_text(file).find(good_key), std::string::npos);
}

TEST_F(AccountMendsTest, ASecondUnlockWhileOneIsInFlightIsTurnedAway) {
  const fs::path release = home / "release-unlock";
  script({{"status", {{"result", signed_in_status}}},
          {"keys.unlock", {{"hold_until", release.string()}, {"error", {{"code", "locked"}, {"message", "x"}}}}}});
  ok("account.state");  // the helper is running before the race starts
  auto first = std::async(std::launch::async, [&] { return call("account.unlock", {{"password", "one"}}); });
  // The helper holds the first unlock until it is released: the second meets it in flight.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The helper makes "holding" once it has the request. The deadline turns a request that never
  // arrives into a failure instead of a hang.
  while (!fs::exists(data_dir / "holding") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Kept in a variable, not asserted here: leaving before the release file is written would block
  // in the destructor of first, which waits for the held call.
  const bool in_flight = fs::exists(data_dir / "holding");
  const Json second = in_flight ? error("account.unlock", {{"password", "two"}}) : Json();
  quorvel_test::write_text(release, "");
  EXPECT_TRUE(in_flight);
  // There is no cloud_code, and the helper handles one request at a time, so this refusal comes
  // from the engine itself.
  EXPECT_EQ(second, (Json{{"code", "invalid_argument"}, {"message", "尝试次数太多，请等 1 秒后再试。"}}));
  EXPECT_EQ(first.get()["error"]["cloud_code"], "locked");
}

}  // namespace
