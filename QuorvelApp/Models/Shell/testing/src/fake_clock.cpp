/*
 * Timers wait in an unsorted list and run only inside advance, which moves both clocks to a
 * timer's due time before running it. A task therefore reads the time it was due, and may schedule
 * or cancel other timers. Nothing here locks, so use it from one thread.
 */
#include "quorvel_app/shell/testing/fake_clock.hpp"

#include <algorithm>

namespace quorvel_app::testing {

FakeClock::FakeClock(std::uint64_t uptimeNs, std::int64_t wallMs) : uptimeNs_(uptimeNs), wallMs_(wallMs) {}

TimerHandle FakeClock::after(std::chrono::milliseconds delay, std::function<void()> task) {
  TimerHandle handle;
  // A negative delay counts as zero: the timer is due at once but still waits for the next
  // advance, even one of zero.
  const auto delayNs = static_cast<std::uint64_t>(std::max<std::int64_t>(0, delay.count())) * 1'000'000ULL;
  timers_.push_back(Pending{uptimeNs_ + delayNs, nextOrder_++, handle, std::move(task)});
  return handle;
}

void FakeClock::advance(std::chrono::nanoseconds by) {
  const std::uint64_t target = uptimeNs_ + static_cast<std::uint64_t>(std::max<std::int64_t>(0, by.count()));
  const std::uint64_t startNs = uptimeNs_;
  const std::int64_t startWall = wallMs_;
  for (;;) {
    // The earliest due timer; timers scheduled by a firing timer take part as well.
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const Pending& a, const Pending& b) {
      return a.dueNs != b.dueNs ? a.dueNs < b.dueNs : a.order < b.order;
    });
    if (next == timers_.end() || next->dueNs > target) break;
    // Taken out of the list before it runs, because the task may call after(), which can
    // reallocate the vector and invalidate the iterator.
    Pending due = std::move(*next);
    timers_.erase(next);
    uptimeNs_ = std::max(uptimeNs_, due.dueNs);
    // Whole milliseconds since the advance began: 2.5 ms of uptime adds 2 ms here.
    wallMs_ = startWall + static_cast<std::int64_t>((uptimeNs_ - startNs) / 1'000'000ULL);
    if (!due.handle.isCancelled()) due.task();
  }
  uptimeNs_ = target;
  wallMs_ = startWall + static_cast<std::int64_t>((target - startNs) / 1'000'000ULL);
}

std::size_t FakeClock::pendingTimers() const {
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const Pending& p) { return !p.handle.isCancelled(); }));
}

}  // namespace quorvel_app::testing
