/*
 * Uses one engine handle from many threads at once, first under mixed load and then while it is
 * being closed. Worker threads check only the shape of each reply and count failures in a shared
 * atomic, which the main thread asserts on after joining them. Between the two, an engine is
 * opened and closed in quick succession on one data folder.
 */
#include <atomic>
#include <thread>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class ConcurrencyTest : public EngineTest {};

TEST_F(ConcurrencyTest, CallsAndSearchesFromSeveralThreadsAllAnswerValidly) {
  fs::path apps = home / "Apps";
  fs::create_directories(apps);
  open({{"roots_override", {apps.string()}}});
  std::atomic<int> bad{0};
  auto valid_envelope = [&](char* text) {
    // Parsing without exceptions turns malformed text into a discarded value, which is no object
    // and so counts as bad.
    auto parsed = Json::parse(take(text), nullptr, false);
    if (!parsed.is_object() || !parsed.contains("ok")) ++bad;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        std::string alias = "c" + std::to_string(t) + "x" + std::to_string(i);
        Json cmd = {{"id", 0},        {"alias", alias},  {"title", alias}, {"target", "/tmp"},
                    {"kind", "open"}, {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
        valid_envelope(qv_call(handle, "commands.save", Json{{"command", cmd}}.dump().c_str()));
        valid_envelope(qv_call(handle, "engine.info", "{}"));
        valid_envelope(qv_call(handle, "items.hidden", nullptr));
        auto found = Json::parse(take(qv_search(handle, alias.c_str(), 8)), nullptr, false);
        if (!found.is_array()) ++bad;
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 5; ++i) valid_envelope(qv_call(handle, "catalog.rescan", "{}"));
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i) {
      valid_envelope(qv_call(handle, "log.write", R"({"level":"info","message":"tick"})"));
      valid_envelope(qv_call(handle, "settings.get", "{}"));
    }
  });
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  // Four threads save 25 aliases each, c0x0 to c3x24, none twice, so 4 × 25 = 100 commands must be
  // stored.
  EXPECT_EQ(ok("engine.info")["commands"], 100);
  EXPECT_GE(events.of_type("commands_changed").size(), 100u);
}

TEST_F(ConcurrencyTest, CloseWhileBackgroundWorkRunsIsSafe) {
  fs::path apps = home / "Apps";
  fs::create_directories(apps);
  for (int round = 0; round < 3; ++round) {
    open({{"roots_override", {apps.string()}}});
    close();
  }
  // A later engine on the same folder opens cleanly: nothing was left holding the databases.
  reopen({{"roots_override", {apps.string()}}});
  EXPECT_EQ(ok("engine.info")["commands_status"], "ok");
}

TEST_F(ConcurrencyTest, CallsRacingCloseAnswerValidlyAndNeverTouchFreedMemory) {
  for (int round = 0; round < 5; ++round) {
    open();
    std::atomic<int> bad{0};
    std::atomic<bool> go{false};
    // The callers use this copy, so none of them reads the fixture's member while close() works on
    // it.
    void* const shared = handle;
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
      callers.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 40; ++i) {
          auto reply = Json::parse(take(qv_call(shared, "engine.info", "{}")), nullptr, false);
          if (!reply.is_object() || !reply.contains("ok")) ++bad;
          // Threads 0, 2 and 4 search as well; a search must answer with a bare array even once
          // the handle is closed.
          if (t % 2 == 0 && !Json::parse(take(qv_search(shared, "a", 4)), nullptr, false).is_array()) ++bad;
        }
      });
    }
    // Calls may now land before, during or after the close, so either value of ok is accepted and
    // only the envelope is checked.
    go = true;
    close();
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(bad.load(), 0);
    // A closed handle stays answerable.
    auto late = Json::parse(take(qv_call(shared, "engine.info", "{}")));
    EXPECT_EQ(late["ok"], false);
    EXPECT_EQ(late["error"]["message"], "引擎尚未打开");
    qv_engine_close(shared);
  }
}

}  // namespace
}  // namespace quorvel_test
