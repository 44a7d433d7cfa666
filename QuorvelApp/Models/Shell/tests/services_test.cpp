// The small shell services: the app log, the login-item status, the toast model and in-app notifications.
#include <gtest/gtest.h>

#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"
#include "quorvel_app/shell/toast_model.hpp"

namespace quorvel_app {
namespace {

using testing::FakeEngine;

// Exercises four small services on their own, with a recording sink, a fake engine and a fake
// clock in place of the real surroundings. The log writes each message to its sink and also to the
// engine while one is set. The toast clears its message by timer, and the notification center
// passes posted objects to observers by name. The tests concentrate on what happens after
// something was replaced, removed or released.
TEST(AppLogTest, WritesTheSinkAndForwardsToTheEngineWhileSet) {
  auto sink = std::make_shared<testing::RecordingLogSink>();
  AppLog log;
  log.setSink(sink);
  FakeEngine fake;
  // With no engine set the message reaches only the sink. It is not sent later either, as the
  // count of two below shows.
  log.error("before the engine");
  EXPECT_TRUE(fake.calls().empty());

  auto engine = fake.open(std::make_shared<testing::ManualMainQueue>());
  fake.replyError("log.write", "invalid_argument", "x");  // failures are ignored
  log.setEngine(engine);
  // A line break does not split a message: it goes to the engine in one call and to the sink as
  // one entry.
  log.warn("line one\nline two");
  log.info("ready");
  ASSERT_EQ(fake.callsOf("log.write").size(), 2u);
  EXPECT_EQ(fake.callsOf("log.write")[0].paramsJson(),
            (nlohmann::json{{"level", "warn"}, {"message", "line one\nline two"}}));
  EXPECT_EQ(fake.callsOf("log.write")[1].paramsJson()["level"], "info");

  log.clearEngine();
  log.info("terminating later");
  EXPECT_EQ(fake.callsOf("log.write").size(), 2u);
  // The four entries are the early error, the warning, "ready" and the one after clearing. The
  // sink gets them whether or not an engine is set.
  EXPECT_EQ(sink->lines().size(), 4u);
  EXPECT_TRUE(sink->contains(LogLevel::warn, "line one\nline two"));

  log.setEngine(engine);
  // This drops the test's last reference. If the log kept the engine alive, the next message would
  // raise the count to three.
  engine.reset();  // held weakly
  log.info("after release");
  EXPECT_EQ(fake.callsOf("log.write").size(), 2u);
}

TEST(LoginItemStatusTest, RawValues) {
  for (auto [raw, status] : {std::pair{"enabled", LoginItemStatus::enabled},
                             {"notRegistered", LoginItemStatus::notRegistered},
                             {"requiresApproval", LoginItemStatus::requiresApproval},
                             {"notFound", LoginItemStatus::notFound}}) {
    EXPECT_EQ(loginItemStatusFromRaw(raw), status);
    EXPECT_EQ(rawValue(status), raw);
  }
  // Names match by exact case, and an unknown one gives no value instead of a default status.
  EXPECT_EQ(loginItemStatusFromRaw("Enabled"), std::nullopt);
}

TEST(ToastModelTest, ANewerMessageKeepsItsFullTime) {
  testing::FakeClock clock;
  ToastModel toast(clock);
  int changes = 0;
  toast.onChange = [&] { ++changes; };
  toast.show("已保存");
  clock.advanceMs(1000);
  // The first message would end at 2600 ms. The second is shown at 1000 ms and so must last until
  // 3600 ms, which the steps below reach as 1000 + 1600 + 999 + 1.
  toast.show("已复制");
  EXPECT_EQ(toast.generation(), 2);
  clock.advanceMs(1600);  // the first call's 2.6 s are over
  EXPECT_EQ(toast.message(), "已复制");
  clock.advanceMs(999);
  EXPECT_EQ(toast.message(), "已复制");
  clock.advanceMs(1);
  EXPECT_EQ(toast.message(), std::nullopt);
  // Two messages shown and one cleared make three changes. The first message's timer must not
  // report one of its own.
  EXPECT_EQ(changes, 3);
}

TEST(ToastModelTest, AReleasedModelsTimerDoesNothing) {
  testing::FakeClock clock;
  {
    ToastModel toast(clock);
    toast.show("a");
    toast.show("b");
  }
  // The clock outlives the model, and 3000 ms is past the end of both messages. A timer still
  // pending may fire here but must not touch the released model.
  clock.advanceMs(3000);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(NotificationCenterTest, ObserversByNameUntilRemoved) {
  NotificationCenter center;
  std::vector<std::string> seen;
  // The cast needs the exact type that was posted and throws std::bad_any_cast for any other, so
  // poster and observer have to agree on SyncStatus under this name.
  auto token = center.observe(notification::syncStatus,
                              [&](const std::any& object) { seen.push_back(std::any_cast<SyncStatus>(object).text); });
  center.observe(notification::accountChanged, [&](const std::any&) { seen.push_back("account"); });
  SyncStatus status;
  status.text = "已同步";
  center.post(notification::syncStatus, status);
  center.post(notification::accountChanged);
  center.remove(token);
  center.post(notification::syncStatus, status);
  // The second sync post is missing because its observer was removed before it. The account
  // observer saw only posts under its own name.
  EXPECT_EQ(seen, (std::vector<std::string>{"已同步", "account"}));
  EXPECT_EQ(notification::commandsChanged, "QuorvelCommandsChanged");
  EXPECT_EQ(notification::settingsChanged, "QuorvelSettingsChanged");
}

TEST(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  // The first observer needs a token that does not exist yet. It captures this variable by
  // reference and reads it only during the post, when the real token is in place.
  NotificationCenter::Token second = 0;
  int calls = 0;
  center.observe("n", [&](const std::any&) { center.remove(second); });
  second = center.observe("n", [&](const std::any&) { ++calls; });
  // The test relies on observers running in the order they were added. The post must check that
  // each one is still registered before calling it, since going through a plain copy of the list
  // would still call the second.
  center.post("n");
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace quorvel_app
