// The automatic update check follows its setting while the app runs.
#include "quorvel_app/settings/automatic_update_check.hpp"

#include <gtest/gtest.h>

#include "support/settings_fixture.hpp"

namespace quorvel_app::settings {
namespace {

class AutomaticUpdateCheckTest : public testing_support::SettingsFixture {
 protected:
  AutomaticUpdateCheckTest() {
    UpdateCheckerHooks hooks;
    // The hook counts the task and drops it, so a test sees that a check started without running
    // its work.
    hooks.schedule = [this](std::function<void()>) { ++checksStarted; };
    hooks.deliver = [](std::function<void()> task) { task(); };
    // Timers and the checker's time both come from the fake clock, so one advanceMs moves them
    // together.
    hooks.nowMs = [this] { return clock->wallMs(); };
    checker = UpdateChecker::create(
        [](const nlohmann::json&) -> EngineResult<UpdateCheckResult> { return UpdateCheckResult{}; }, hooks);
  }
  void follow() { followAutomaticUpdateSetting(store, checker, clock, std::chrono::milliseconds(15'000)); }

  std::shared_ptr<quorvel_app::testing::FakeClock> clock = std::make_shared<quorvel_app::testing::FakeClock>();
  std::shared_ptr<UpdateChecker> checker;
  int checksStarted = 0;
};

TEST_F(AutomaticUpdateCheckTest, OnAtStartChecksFifteenSecondsLater) {
  store->setAutoCheckUpdates(true);
  follow();
  // 14,999 ms is one short of the delay; the next single millisecond reaches 15,000 and starts the
  // check.
  clock->advanceMs(14'999);
  EXPECT_EQ(checksStarted, 0);
  clock->advanceMs(1);
  EXPECT_EQ(checksStarted, 1);
}

TEST_F(AutomaticUpdateCheckTest, SwitchedOnWhileRunningChecksFifteenSecondsLater) {
  follow();
  clock->advanceMs(60'000);
  EXPECT_EQ(checksStarted, 0);
  // The delay counts from the switch, not from the start: the minute already passed does not make
  // the check due at once.
  store->setAutoCheckUpdates(true);
  clock->advanceMs(15'000);
  EXPECT_EQ(checksStarted, 1);
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(AutomaticUpdateCheckTest, SwitchedOffBeforeTheCheckIsDueChecksNothing) {
  follow();
  // Switched on twice and off twice, so a timer left behind by either round would fire within the
  // 15,000 ms below.
  store->setAutoCheckUpdates(true);
  store->setAutoCheckUpdates(false);
  store->setAutoCheckUpdates(true);
  store->setAutoCheckUpdates(false);
  clock->advanceMs(15'000);
  EXPECT_EQ(checksStarted, 0);
}

}  // namespace
}  // namespace quorvel_app::settings
