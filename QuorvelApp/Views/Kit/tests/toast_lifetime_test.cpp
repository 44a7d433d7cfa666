/*
 * Checks when a toast disappears and where it is placed. Each show gives a new generation number
 * and starts its own timers; a timer hides the toast only if its generation is still the latest,
 * so a newer show extends the display. Time comes from a fake clock. The placement tests call
 * toastFrame with plain numbers and need no real screens.
 */
#include <gtest/gtest.h>

#include "quorvel_app/kit/toast_lifetime.hpp"
#include "quorvel_app/kit/toast_placement.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app::kit {
namespace {

struct Counts {
  int hides = 0;
  int afterHides = 0;
};

TEST(ToastLifetime, HidesTwoPointSixSecondsAfterTheLastShow) {
  testing::FakeClock clock;
  Counts counts;
  ToastLifetime lifetime(
      clock, [&] { ++counts.hides; }, [&] { ++counts.afterHides; });

  // With shows at 0 and 1000 ms, the first timers fire at 2600 and change nothing; the toast is
  // still up at 3599 and goes at 3600.
  EXPECT_EQ(lifetime.shown(), 1);
  clock.advanceMs(1000);
  EXPECT_EQ(lifetime.shown(), 2);
  clock.advanceMs(1600);  // 2.6 s after the first show: its timers find a newer generation
  EXPECT_TRUE(lifetime.visible());
  EXPECT_EQ(counts.hides, 0);
  EXPECT_EQ(counts.afterHides, 0);
  clock.advanceMs(999);
  EXPECT_TRUE(lifetime.visible());
  clock.advanceMs(1);  // 2.6 s after the second
  EXPECT_FALSE(lifetime.visible());
  EXPECT_EQ(counts.hides, 1);
  EXPECT_EQ(counts.afterHides, 1);
}

TEST(ToastLifetime, AnOlderGenerationHidesNothing) {
  testing::FakeClock clock;
  Counts counts;
  ToastLifetime lifetime(clock, [&] { ++counts.hides; });
  const auto first = lifetime.shown();
  lifetime.shown();
  // The stale number is ignored, while the current one hides at once without the clock moving.
  lifetime.hideIfCurrent(first);
  EXPECT_TRUE(lifetime.visible());
  lifetime.hideIfCurrent(lifetime.generation());
  EXPECT_FALSE(lifetime.visible());
  EXPECT_EQ(counts.hides, 1);
}

TEST(ToastLifetime, PendingTimersOutlivingItDoNothing) {
  testing::FakeClock clock;
  Counts counts;
  {
    // The inner block destroys the lifetime with its timers still due; the counters live outside
    // it so they can be read afterwards.
    ToastLifetime lifetime(
        clock, [&] { ++counts.hides; }, [&] { ++counts.afterHides; });
    lifetime.shown();
  }
  clock.advanceMs(3000);
  EXPECT_EQ(counts.hides, 0);
  EXPECT_EQ(counts.afterHides, 0);
}

TEST(ToastPlacement, UsesTheScreenUnderTheMouse) {
  const ScreenArea left{{0, 0, 1440, 900}, {0, 25, 1440, 800}};
  const ScreenArea right{{1440, 0, 1920, 1080}, {1440, 40, 1920, 1000}};
  const auto frame = toastFrame(200, 40, 2000, 500, {left, right}, left, 0.25);
  ASSERT_TRUE(frame);
  // The mouse at x 2000 is on the right screen. The toast is centred there at x 2300, and its top
  // is a quarter down the second, usable rectangle: 40 + 0.25 * 1000 = 290.
  EXPECT_EQ(*frame, (ScreenRect{1440 + 960 - 100, 40 + 250, 200, 40}));
}

TEST(ToastPlacement, FallsBackToTheMainScreenThenToNothing) {
  const ScreenArea only{{0, 0, 1000, 800}, {0, 0, 1000, 800}};
  EXPECT_EQ(toastFrame(100, 20, -50, -50, {only}, only, 0.25), (ScreenRect{450, 200, 100, 20}));
  // Without a main screen there is no frame, even though the list still holds a screen.
  EXPECT_EQ(toastFrame(100, 20, -50, -50, {only}, std::nullopt, 0.25), std::nullopt);
}

}  // namespace
}  // namespace quorvel_app::kit
