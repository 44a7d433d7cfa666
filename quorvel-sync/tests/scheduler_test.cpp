// The scheduler over a fake clock: every event carries its time, so each rule is a row of expectations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "quorvel_sync/schedule.hpp"

namespace quorvel_sync::schedule {
namespace {

using Due = std::optional<std::int64_t>;

TEST(SchedulerTest, StartedPlansFirstRoundAfterTenSeconds) {
  Scheduler s;
  // Times are in milliseconds. start_run refuses at 9,999 and accepts at exactly 10,000, so the
  // due time itself is inclusive.
  EXPECT_EQ(s.on_event(Started{0}), Due(10'000));
  EXPECT_EQ(s.start_run(9'999), std::nullopt);
  // An optional holding false means the round began and is not a full one, which differs from
  // nullopt, where no round began.
  EXPECT_EQ(s.start_run(10'000), std::optional<bool>(false));
  EXPECT_EQ(s.start_run(10'000), std::nullopt);  // already running
}

TEST(SchedulerTest, LocalChangesDebounceButNeverPastThirtySeconds) {
  Scheduler s;
  for (std::int64_t t = 0; t <= 27'000; t += 3'000) {
    // Each change moves the due time to 4,000 after itself, capped at 30,000 after the first one:
    // t = 24,000 gives 28,000, but t = 27,000 gives 30,000 instead of 31,000.
    EXPECT_EQ(s.on_event(LocalChange{t}), Due(std::min<std::int64_t>(t + 4'000, 30'000))) << t;
  }
  EXPECT_EQ(s.on_event(LocalChange{29'000}), Due(30'000));
}

TEST(SchedulerTest, LocalChangeOnlyBringsAnotherDueTimeForward) {
  Scheduler s;
  s.on_event(Started{0});
  EXPECT_EQ(s.on_event(LocalChange{1'000}), Due(5'000));
  // The debounce alone would give 8,000, but once another event has planned a round, a change
  // cannot push it later.
  EXPECT_EQ(s.on_event(LocalChange{4'000}), Due(5'000));
}

TEST(SchedulerTest, LocalChangeDuringRoundPlansAfterFinish) {
  Scheduler s;
  s.on_event(Started{0});
  // ASSERT_TRUE on the optional checks only that the round began; the value inside is false here.
  ASSERT_TRUE(s.start_run(10'000));
  EXPECT_EQ(s.on_event(LocalChange{11'000}), std::nullopt);
  // The wait counts from the finish, not from the change at 11,000, which would give 15,000.
  EXPECT_EQ(s.on_event(Finished{20'000, true}), Due(24'000));
}

TEST(SchedulerTest, FailuresBackOffExponentiallyUpToThirtyMinutes) {
  struct Row {
    int failure;
    std::int64_t backoff;
  };
  // The delay doubles from 30,000; the seventh would be 1,920,000 and is capped at 1,800,000. Rows
  // 30 and 40 check that a long run of failures stays at the cap.
  const std::vector<Row> rows = {{1, 30'000},  {2, 60'000},    {3, 120'000},   {4, 240'000},    {5, 480'000},
                                 {6, 960'000}, {7, 1'800'000}, {8, 1'800'000}, {30, 1'800'000}, {40, 1'800'000}};
  Scheduler s;
  s.on_event(Started{0});
  std::int64_t now = 10'000;
  int failures = 0;
  for (const Row& row : rows) {
    // One scheduler serves all rows, so they must be in ascending order; failures 9 to 29 run
    // without a delay check.
    while (failures < row.failure) {
      ASSERT_TRUE(s.start_run(now).has_value()) << failures;
      now += 1'000;
      auto due = s.on_event(Finished{now, false});
      ++failures;
      ASSERT_TRUE(due.has_value());
      if (failures == row.failure) {
        EXPECT_EQ(*due - now, row.backoff) << row.failure;
      }
      now = *due;
    }
  }
  ASSERT_TRUE(s.start_run(now).has_value());
  EXPECT_EQ(s.on_event(Finished{now + 1, true}), std::nullopt);  // success clears the back-off
  EXPECT_EQ(s.on_event(LocalChange{now + 2}), Due(now + 4'002));
}

TEST(SchedulerTest, BackOffHoldsResumedAndLocalChanges) {
  Scheduler s;
  s.on_event(Started{0});
  ASSERT_TRUE(s.start_run(10'000));
  const std::int64_t f = 12'000;
  EXPECT_EQ(s.on_event(Finished{f, false}), Due(f + 30'000));
  // Without the back-off, this event and the next would each plan 18,000, well before 42,000.
  EXPECT_EQ(s.on_event(Resumed{f + 1'000}), Due(f + 30'000));
  EXPECT_EQ(s.on_event(LocalChange{f + 2'000}), Due(f + 30'000));
}

TEST(SchedulerTest, ResumedPlansAfterFiveSeconds) {
  Scheduler s;
  EXPECT_EQ(s.on_event(Resumed{100}), Due(5'100));
}

TEST(SchedulerTest, TickAtNextFullRequestsFullRound) {
  Scheduler s;
  s.on_event(Started{0});
  ASSERT_EQ(s.start_run(10'000), std::optional<bool>(false));
  s.on_event(Finished{11'000, true});  // next full at 911,000
  // Started had set the next full round for 900,000, but the finish at 11,000 moved it, so this
  // tick plans nothing.
  EXPECT_EQ(s.on_event(Tick{900'000}), std::nullopt);
  EXPECT_EQ(s.on_event(Tick{911'000}), Due(911'000));
  EXPECT_EQ(s.start_run(911'000), std::optional<bool>(true));
}

TEST(SchedulerTest, TickDuringRoundDoesNothing) {
  Scheduler s;
  s.on_event(Started{0});  // next full at 900,000
  s.on_event(Tick{900'000});
  ASSERT_EQ(s.start_run(900'000), std::optional<bool>(true));
  EXPECT_EQ(s.on_event(Tick{1'800'000}), std::nullopt);
  EXPECT_EQ(s.on_event(Finished{1'800'001, true}), std::nullopt);  // next full at 2,700,001
  EXPECT_EQ(s.on_event(Tick{1'800'060}), std::nullopt);
  EXPECT_EQ(s.on_event(Tick{2'700'001}), Due(2'700'001));
}

TEST(SchedulerTest, FailedFullRoundIsRetriedAsFull) {
  Scheduler s;
  s.on_event(Started{0});
  s.on_event(Tick{900'000});
  ASSERT_EQ(s.start_run(900'000), std::optional<bool>(true));
  auto due = s.on_event(Finished{901'000, false});
  ASSERT_EQ(due, Due(931'000));
  // The failure keeps the request for a full round, with no further tick needed.
  EXPECT_EQ(s.start_run(931'000), std::optional<bool>(true));
}

TEST(SchedulerTest, FinishedWithoutRoundIsIgnored) {
  Scheduler s;
  EXPECT_EQ(s.on_event(Finished{5, false}), std::nullopt);
  // Had the stray Finished counted as a failure, its back-off would hold this change until 30,005.
  EXPECT_EQ(s.on_event(LocalChange{10}), Due(4'010));
}

TEST(SchedulerTest, TimesNearTheEndOfTheRangeStaySixtyFourBit) {
  Scheduler s;
  // The low 32 bits of 2^40 are zero, so a narrowed time would yield 10,000.
  const std::int64_t late = std::int64_t{1} << 40;
  EXPECT_EQ(s.on_event(Started{late}), Due(late + 10'000));
}

}  // namespace
}  // namespace quorvel_sync::schedule
