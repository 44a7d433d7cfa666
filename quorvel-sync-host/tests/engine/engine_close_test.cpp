// Closing the engine through quorvel.h while a request waits on the stand-in helper: close ends a helper that
// stopped reading within its grace and the waiting call returns, however long the request; close also ends a
// wedged one-shot helper of an update check beside the account helper, and both calls say the app is exiting;
// and a pass that fails because close stopped its helper leaves no sync error behind.

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "process_gone.hpp"
#include "support/engine_fixture.hpp"
#include "unread_input.hpp"

namespace {

using quorvel_test::Json;
using namespace std::chrono_literals;

class EngineCloseTest : public quorvel_test::EngineTest {
 protected:
  void TearDown() override {
    EngineTest::TearDown();
    ::unsetenv("QUORVEL_FAKE_HELPER_PID_FILE");
    ::unsetenv("QUORVEL_FAKE_HELPER_STOP_READING");
    ::unsetenv("QUORVEL_FAKE_HELPER_ANSWER_AT_EOF");
    ::unsetenv("QUORVEL_FAKE_HELPER_OPS");
    ::unsetenv("QUORVEL_FAKE_HELPER_WEDGED");
  }
  // Every helper started so far, in the order they started.
  std::vector<pid_t> helper_pids() const {
    std::ifstream in(home / "helper.pid");
    std::vector<pid_t> out;
    for (long pid = 0; in >> pid;) out.push_back(static_cast<pid_t>(pid));
    return out;
  }
  pid_t helper_pid() const {
    const auto pids = helper_pids();
    return pids.empty() ? 0 : pids.front();
  }
};

TEST_F(EngineCloseTest, CloseReturnsWhileALongRequestWaitsOnAHelperThatStoppedReading) {
  ::setenv("QUORVEL_FAKE_HELPER_PID_FILE", (home / "helper.pid").c_str(), 1);
  ::setenv("QUORVEL_FAKE_HELPER_STOP_READING", "1", 1);
  open({{"sync_helper", QUORVEL_FAKE_HELPER}});
  void* engine = handle;
  const std::string params = Json{{"email", "lee@example.com"}, {"password", std::string(200'000, 'p')}}.dump();
  auto signing_in = std::async(std::launch::async, [engine, params] {
    return Json::parse(quorvel_test::take(qv_call(engine, "account.login.password", params.c_str())));
  });
  // Wait until the helper has answered the greeting and the request fills its unread input.
  const auto until = std::chrono::steady_clock::now() + 10s;
  auto writing = [&] { return helper_pid() != 0 && unread_input(helper_pid()) >= 4096; };
  while (!writing() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  const pid_t pid = helper_pid();
  ASSERT_TRUE(writing());

  auto closing = std::async(std::launch::async, [this] { close(); });
  const bool closed = closing.wait_for(10s) == std::future_status::ready;
  const bool returned = signing_in.wait_for(10s) == std::future_status::ready;
  if (!closed || !returned) ::kill(pid, SIGKILL);  // so that a failing run ends instead of hanging
  EXPECT_TRUE(closed);
  ASSERT_TRUE(returned);
  EXPECT_EQ(signing_in.get()["ok"], false);
}

std::size_t lines_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

TEST_F(EngineCloseTest, CloseEndsAWedgedUpdateCheckHelperBesideTheAccountOneAndWakesBothCalls) {
  ::setenv("QUORVEL_FAKE_HELPER_PID_FILE", (home / "helper.pid").c_str(), 1);
  ::setenv("QUORVEL_FAKE_HELPER_OPS", (home / "ops").c_str(), 1);
  ::setenv("QUORVEL_FAKE_HELPER_WEDGED", "1", 1);
  open({{"sync_helper", QUORVEL_FAKE_HELPER}});
  void* engine = handle;
  auto in_flight = [engine](const char* method, Json params) {
    return std::async(std::launch::async, [engine, method, text = params.dump()] {
      return Json::parse(quorvel_test::take(qv_call(engine, method, text.c_str())));
    });
  };
  auto signing_in = in_flight("account.login.password", {{"email", "lee@example.com"}, {"password", "secret"}});
  auto checking = in_flight("update.check", {{"base_url", "https://127.0.0.1:9"}, {"channel", "stable"}});
  // Each helper has read its greeting and its request, and answers neither request.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (lines_in(home / "ops") < 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  const auto pids = helper_pids();
  ASSERT_EQ(pids.size(), 2u);
  ASSERT_EQ(lines_in(home / "ops"), 4u);

  auto closing = std::async(std::launch::async, [this] { close(); });
  const bool closed = closing.wait_for(30s) == std::future_status::ready;
  bool gone = closed;
  for (const pid_t pid : pids) gone = gone && process_gone(pid);
  const bool returned =
      signing_in.wait_for(10s) == std::future_status::ready && checking.wait_for(10s) == std::future_status::ready;
  if (!returned) {
    for (const pid_t pid : pids) ::kill(pid, SIGKILL);  // so that a failing run ends instead of hanging
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(gone);
  ASSERT_TRUE(returned);
  const Json exiting = {{"cloud_code", "protocol"}, {"code", "cloud"}, {"message", "Quorvel 正在退出"}};
  EXPECT_EQ(signing_in.get()["error"], exiting);
  EXPECT_EQ(checking.get()["error"], exiting);
}

// Runs one statement on quorvel.db while no engine holds it; the first column of its first row, or "".
std::string sql(const std::filesystem::path& db_path, const std::string& statement) {
  sqlite3* db = nullptr;
  sqlite3_open(db_path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, statement.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
      sqlite3_column_text(stmt, 0) != nullptr) {
    out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

bool logged(const std::filesystem::path& file, const std::string& op) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line == op) return true;
  }
  return false;
}

TEST_F(EngineCloseTest, APassWhoseHelperCloseStopsRecordsNoSyncError) {
  open();
  ok("commands.save", {{"command",
                        {{"id", 0},
                         {"alias", "docs"},
                         {"title", "文档"},
                         {"target", "/home/docs"},
                         {"kind", "open"},
                         {"enabled", true},
                         {"revision", 0},
                         {"command_type", "path"}}}});
  close();
  const auto db = data_dir / "quorvel.db";
  sql(db, "INSERT OR REPLACE INTO sync_kv(key,value) VALUES('sync_enabled','1'),('device_space_id','space-1')");
  std::filesystem::create_directories(data_dir / "sync");
  quorvel_test::write_text(data_dir / "sync" / "session.bin", "signed in");
  const auto ops = home / "ops";
  ::setenv("QUORVEL_FAKE_HELPER_OPS", ops.c_str(), 1);
  ::setenv("QUORVEL_FAKE_HELPER_ANSWER_AT_EOF", "1", 1);

  // The first pass uploads the command and waits for the helper, which answers only once its input is closed.
  reopen({{"sync_helper", QUORVEL_FAKE_HELPER}, {"sync_start_delay_ms", 0}});
  ASSERT_EQ(ok("sync.now"), (Json{{"started", true}}));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!logged(ops, "records.push") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(logged(ops, "records.push"));
  close();
  reopen();  // once the closed engine has let go of the library
  close();
  EXPECT_EQ(sql(db, "SELECT value FROM sync_kv WHERE key='last_error'"), "");
}

}  // namespace
