// The helper client against a scripted stand-in helper: greeting, numbering, restarts and their pause, time-outs,
// a helper that dies, an over-long line, shutdown (also of a helper that stopped reading or left a process
// behind), and what the child inherits.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "process_gone.hpp"
#include "quorvel_sync_host/client.hpp"
#include "unread_input.hpp"

namespace quorvel_sync_host::client {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Each test drives a real SyncClient against a child process and reads three kinds of evidence:
// the result of the call, the files the helper logs to, and the process table. The fixture's
// Config replaces the client's clock and sleep with members of the fixture, so restart pauses are
// recorded rather than waited for. Time-outs, and the polling in the tests, still run on real
// time. Tests that might block run the call through std::async and kill a process before
// asserting, because such a future waits for its thread when destroyed.
constexpr const char* kExited = "同步组件意外退出，稍后会自动重试";
constexpr const char* kExiting = "Quorvel 正在退出";

// Waits for a condition, giving up after a generous bound.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = 10s) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Matches whole lines only and reopens the file on each call, so polling sees lines appended
// since. A file that does not exist yet gives false.
bool logged(const std::filesystem::path& file, const std::string& op) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line == op) return true;
  }
  return false;
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's start
    // logs.
    dir_ = std::filesystem::temp_directory_path() / ("qv-client-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The two lambdas capture the fixture, so a client built from this must not outlive the test.
  // Extra arguments follow the log option.
  Config config(std::vector<std::string> extra = {}) {
    Config c;
    c.program = QUORVEL_FAKE_HELPER;
    c.args = {"--log", (dir_ / "starts").string()};
    c.args.insert(c.args.end(), extra.begin(), extra.end());
    c.request_timeout = 10s;
    c.restart_backoff = 1000ms;
    c.now = [this] { return now_; };
    // Records the pause and returns at once. It does not move now_, so restarts in one test share
    // a timestamp unless the test advances the clock itself.
    c.sleep = [this](std::chrono::milliseconds d) { sleeps_.push_back(d); };
    return c;
  }
  // One line in the log is one helper start; with no log file the count is 0.
  int starts() const {
    std::ifstream in(dir_ / "starts");
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  std::filesystem::path dir_;
  Clock::time_point now_ = Clock::time_point(1000h);
  std::vector<std::chrono::milliseconds> sleeps_;
};

TEST_F(ClientTest, GreetsFirstAndNumbersEveryRequest) {
  SyncClient client(config());
  // The greeting took number 1, so the first real request is number 2.
  EXPECT_EQ(client.call("id", json::object()), CallResult<json>(2));
  EXPECT_EQ(client.call("echo", json{{"a", 1}}), CallResult<json>(json{{"a", 1}}));
  EXPECT_EQ(starts(), 1);
  EXPECT_TRUE(sleeps_.empty());
}

TEST_F(ClientTest, RestartsAKilledHelperAfterBackOffAndKeepsNumbering) {
  SyncClient client(config());
  auto pid = client.call("pid", json::object());
  ASSERT_TRUE(pid.has_value());
  ::kill(static_cast<pid_t>(pid->get<std::int64_t>()), SIGKILL);
  // Once it has ended, the next call's poll finds it exited.
  ASSERT_TRUE(eventually([&] { return process_gone(static_cast<pid_t>(pid->get<std::int64_t>())); }));
  // Numbers carry over to the new helper: greeting 1, pid 2, second greeting 3, this request 4.
  EXPECT_EQ(client.call("id", json::object()), CallResult<json>(4));
  EXPECT_EQ(starts(), 2);
  EXPECT_EQ(sleeps_, (std::vector<std::chrono::milliseconds>{1000ms}));
}

TEST_F(ClientTest, ThreeRestartsWithinTenMinutesPauseRestarting) {
  SyncClient client(config());
  // The first start is not a restart, so it adds no pause and does not count towards the limit of
  // three.
  EXPECT_EQ(client.call("die", json::object()), CallResult<json>(std::unexpected(SyncCallError::helper(kExited))));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client.call("die", json::object()).error().message, kExited);
  }
  // The pause doubles with each restart still counted: 1000, 2000, then 4000 ms.
  EXPECT_EQ(sleeps_, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms}));
  auto paused = client.call("echo", json::object());
  ASSERT_FALSE(paused.has_value());
  EXPECT_EQ(paused.error(), SyncCallError::helper("同步组件多次意外退出，已暂停自动重启；请稍后在账户中心重试"));
  // One first start plus three restarts; the refused call started nothing.
  EXPECT_EQ(starts(), 4);
  now_ += 600s;  // a stamp exactly 600 s old still counts
  EXPECT_FALSE(client.call("echo", json::object()).has_value());
  // At 601 s all three stamps expire together, since they were made at the same now_. The call may
  // start a helper again and the pause is back to 1000 ms.
  now_ += 1s;
  EXPECT_TRUE(client.call("echo", json::object()).has_value());
  EXPECT_EQ(sleeps_.back(), 1000ms);
  EXPECT_EQ(starts(), 5);
}

TEST_F(ClientTest, MissingProgramCountsAsRestarts) {
  Config c = config();
  c.program = dir_ / "absent";
  SyncClient client(c);
  // The first attempt and three restarts each report the missing program; the fifth call meets the
  // pause instead.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(client.call("echo", json::object()).error(), SyncCallError::helper("同步组件缺失，请重新安装 Quorvel"))
        << i;
  }
  EXPECT_EQ(client.call("echo", json::object()).error().message,
            "同步组件多次意外退出，已暂停自动重启；请稍后在账户中心重试");
}

TEST_F(ClientTest, WrongGreetingStopsTheHelper) {
  for (const char* greeting : {"v2", "garbage"}) {
    SyncClient client(config({"--greeting", greeting}));
    EXPECT_EQ(client.call("echo", json::object()).error(), SyncCallError::helper("同步组件版本不匹配，请重新安装"));
  }
}

TEST_F(ClientTest, FailedGreetingIsMadeAgainBeforeTheNextRequest) {
  SyncClient client(config({"--greeting", "error-once"}));
  EXPECT_EQ(client.call("id", json::object()).error(), (SyncCallError{"locked", "需要输入加密密码才能继续同步。"}));
  EXPECT_EQ(client.call("id", json::object()), CallResult<json>(3));  // 2 was the second greeting
  // A greeting answered with an error leaves the helper running, so the retry needs no second
  // start.
  EXPECT_EQ(starts(), 1);
}

TEST_F(ClientTest, UnansweredRequestTimesOutAsNetwork) {
  Config c = config();
  c.request_timeout = 200ms;
  SyncClient client(c);
  EXPECT_EQ(client.call("hang", json::object()).error(),
            (SyncCallError{"network", "暂时连不上同步服务，稍后会自动重试。"}));
  EXPECT_EQ(client.call("id", json::object()), CallResult<json>(4));  // a new helper, greeted with 3
}

TEST_F(ClientTest, ErrorAnswersCarryUserTexts) {
  SyncClient client(config());
  // A code with its own text replaces the helper's message, here "x"; not_logged_in has none, so
  // its message passes through unchanged.
  EXPECT_EQ(client.call("fail", json{{"code", "locked"}, {"message", "x"}}).error(),
            (SyncCallError{"locked", "需要输入加密密码才能继续同步。"}));
  EXPECT_EQ(client.call("fail", json{{"code", "not_logged_in"}, {"message", "请先登录 Quorvel 账户"}}).error(),
            (SyncCallError{"not_logged_in", "请先登录 Quorvel 账户"}));
}

TEST_F(ClientTest, HelperDyingMidRequestFailsTheCall) {
  SyncClient client(config());
  EXPECT_EQ(client.call("die", json::object()).error(), SyncCallError::helper(kExited));
}

TEST_F(ClientTest, OverLongLineIsSkippedUpToItsLineFeed) {
  SyncClient client(config());
  // The answer comes from the line after the over-long one, so skipping must stop exactly at the
  // line feed.
  EXPECT_EQ(client.call("huge", json::object()), CallResult<json>(json{{"after", "huge"}}));
}

TEST_F(ClientTest, ShutdownEndsAWaitingCallAndRefusesLaterOnes) {
  Config c = config();
  // Long enough that a time-out cannot be what ends the waiting call.
  c.request_timeout = 60s;
  SyncClient client(c);
  ASSERT_TRUE(client.call("echo", json::object()).has_value());
  auto waiting = std::async(std::launch::async, [&] { return client.call("hang", json::object()); });
  // Gives the other thread time to send. If it is slower than this, the call is refused with the
  // same error, so the result does not depend on the timing.
  std::this_thread::sleep_for(100ms);
  client.shutdown();
  EXPECT_EQ(waiting.get().error(), SyncCallError::helper(kExiting));
  EXPECT_EQ(client.call("echo", json::object()).error(), SyncCallError::helper(kExiting));
}

TEST_F(ClientTest, ShutdownEndsAWriteToAHelperThatStoppedReading) {
  Config c = config();
  c.request_timeout = 60s;
  SyncClient client(c);
  const pid_t pid = client.call("pid", json::object()).value().get<pid_t>();
  ASSERT_TRUE(client.call("stop_reading", json::object()).has_value());
  // Far more than a pipe holds: the write waits for a reader that never comes.
  auto writing = std::async(std::launch::async, [&] {
    return client.call("echo", json{{"password", std::string(200'000, 'p')}});
  });
  // Unread bytes in the helper's input show that the write has begun, so shutdown meets it midway.
  ASSERT_TRUE(eventually([&] { return unread_input(pid) >= 4096; }));
  auto closing = std::async(std::launch::async, [&] { client.shutdown(); });
  const bool closed = closing.wait_for(10s) == std::future_status::ready;
  const bool returned = writing.wait_for(10s) == std::future_status::ready;
  if (!closed || !returned) ::kill(pid, SIGKILL);  // so that a failing run ends instead of hanging
  EXPECT_TRUE(closed);
  // Must come before get(), which would block on a call that never returned.
  ASSERT_TRUE(returned);
  EXPECT_EQ(writing.get().error(), SyncCallError::helper(kExiting));
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(ClientTest, AWriteThatTheHelperNeverTakesTimesOutAsNetwork) {
  Config c = config();
  // The limit covers writing the request as well as waiting for its answer.
  c.request_timeout = 300ms;
  SyncClient client(c);
  ASSERT_TRUE(client.call("stop_reading", json::object()).has_value());
  auto answer = client.call("echo", json{{"password", std::string(200'000, 'p')}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), (SyncCallError{"network", "暂时连不上同步服务，稍后会自动重试。"}));
}

TEST_F(ClientTest, ShutdownEndsWhatTheHelperLeftRunningAndTheCallWaitingOnIt) {
  const auto ops = dir_ / "ops";
  Config c = config({"--ops", ops.string()});
  c.request_timeout = 60s;
  SyncClient client(c);
  const pid_t left_behind = client.call("fork_child", json::object()).value().get<pid_t>();
  auto waiting = std::async(std::launch::async, [&] { return client.call("hang", json::object()); });
  // The log proves the helper has read the request, so the call is waiting for an answer when
  // shutdown starts.
  ASSERT_TRUE(eventually([&] { return logged(ops, "hang"); }));
  client.shutdown();
  const bool returned = waiting.wait_for(5s) == std::future_status::ready;
  if (!returned) ::kill(left_behind, SIGKILL);  // so that a failing run ends instead of waiting out the child
  ASSERT_TRUE(returned);
  EXPECT_EQ(waiting.get().error(), SyncCallError::helper(kExiting));
  // Polled because the process is the helper's child, not the test's, so the test cannot wait on
  // it directly.
  EXPECT_TRUE(eventually([&] { return process_gone(left_behind); }, 5s));
}

// Descriptors another program inherits from the engine through a plain fork and exec.
json inherited_fds(const std::filesystem::path& dir) {
  const auto out = dir / "fds.json";
  const std::string command = std::string(QUORVEL_FAKE_HELPER) + " --list-fds 1 > " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  return json::parse(in);
}

TEST_F(ClientTest, HelperHoldsOnlyItsStandardDescriptorsAndLeaksNone) {
  // A baseline, since the test runner may itself hold inheritable descriptors.
  const json before = inherited_fds(dir_);
  SyncClient client(config());
  EXPECT_EQ(client.call("fds", json::object()), CallResult<json>(json{0, 1, 2}));
  // The client is still alive here with its pipes open, which is when a leak would show.
  EXPECT_EQ(inherited_fds(dir_), before);
}

TEST(HelperArgsTest, ServerComesLastAndOnlyWhenGiven) {
  EXPECT_EQ(helper_args("/d", std::nullopt, "i"), (std::vector<std::string>{"--data-dir", "/d", "--install-id", "i"}));
  EXPECT_EQ(helper_args("/d", "http://127.0.0.1:9", "i"),
            (std::vector<std::string>{"--data-dir", "/d", "--install-id", "i", "--server", "http://127.0.0.1:9"}));
  Config c = Config::make("/p", "/d", std::nullopt, "i");
  EXPECT_EQ(c.request_timeout, 120s);
  EXPECT_EQ(c.restart_backoff, 1s);
  EXPECT_TRUE(c.env.empty());
}

TEST(UserMessageTest, FiveCodesHaveTheirOwnTexts) {
  // The last row is a code without its own text, so the helper's text comes back.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"locked", "需要输入加密密码才能继续同步。"},
      {"network", "暂时连不上同步服务，稍后会自动重试。"},
      {"unauthorized", "登录已失效，请重新登录。"},
      {"quota_exceeded", "云端空间已满。"},
      {"device_limit_reached", "设备数量已达上限，请先在设备列表里移除不用的设备。"},
      {"not_found", "helper text"},
  };
  for (const auto& [code, text] : rows) EXPECT_EQ(user_message(code, "helper text"), text) << code;
}

}  // namespace
}  // namespace quorvel_sync_host::client
