// Only the announcement that follows a wake is reported; the one before sleeping is not.
#include <gtest/gtest.h>

#include "quorvel_app/platform/wake_watcher.hpp"

namespace quorvel_app::platform {
namespace {

TEST(WakeWatcher, ReportsWakingNotGoingToSleep) {
  int wakes = 0;
  WakeWatcher watcher([&] { ++wakes; });
  watcher.prepareForSleep(true);
  EXPECT_EQ(wakes, 0);
  watcher.prepareForSleep(false);
  EXPECT_EQ(wakes, 1);
}

}  // namespace
}  // namespace quorvel_app::platform
