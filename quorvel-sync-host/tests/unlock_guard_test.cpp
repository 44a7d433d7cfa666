/*
 * Checks how the guard counts failures and how long it then makes callers wait, with time points
 * passed in by hand so that thirty seconds pass without sleeping.
 */
#include <gtest/gtest.h>

#include "quorvel_sync_host/unlock_guard.hpp"

namespace quorvel_sync_host::account {
namespace {

using namespace std::chrono_literals;
using Wait = std::optional<std::uint64_t>;

TEST(UnlockGuardTest, FiveFailuresStartThirtySeconds) {
  UnlockGuard guard;
  const auto t = UnlockGuard::Clock::time_point(100h);
  for (int i = 0; i < 4; ++i) guard.failed(t);
  EXPECT_EQ(guard.wait_left(t), std::nullopt);
  guard.failed(t);
  EXPECT_EQ(guard.wait_left(t), Wait(30));
  // 19.5 s remain, and the answer is rounded up to 20.
  EXPECT_EQ(guard.wait_left(t + 10500ms), Wait(20));
  // The wait is over at exactly 30 s, not just after it.
  EXPECT_EQ(guard.wait_left(t + 30s), std::nullopt);
  for (int i = 0; i < 4; ++i) guard.failed(t + 31s);
  EXPECT_EQ(guard.wait_left(t + 31s), std::nullopt);  // failures counted from 0 again
}

TEST(UnlockGuardTest, SuccessResetsTheCount) {
  UnlockGuard guard;
  const auto t = UnlockGuard::Clock::time_point(100h);
  for (int i = 0; i < 4; ++i) guard.failed(t);
  guard.succeeded();
  guard.failed(t);
  EXPECT_EQ(guard.wait_left(t), std::nullopt);
  // One failure since the success plus these three makes four, still one short.
  for (int i = 0; i < 3; ++i) guard.failed(t);
  EXPECT_EQ(guard.wait_left(t), std::nullopt);
  guard.failed(t);
  EXPECT_EQ(guard.wait_left(t), Wait(30));
}

}  // namespace
}  // namespace quorvel_sync_host::account
