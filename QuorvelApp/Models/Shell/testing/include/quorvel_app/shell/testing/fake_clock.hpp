#pragma once
// A clock that moves only when told, with timers that fire (in due order) as it passes their time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::testing {

class FakeClock : public Clock, public Timers {
 public:
  explicit FakeClock(std::uint64_t uptimeNs = 1'000'000'000, std::int64_t wallMs = 1'700'000'000'000);

  std::uint64_t uptimeNs() const override { return uptimeNs_; }
  std::int64_t wallMs() const override { return wallMs_; }
  TimerHandle after(std::chrono::milliseconds delay, std::function<void()> task) override;

  // Moves both clocks forward, running each timer that falls due, in due order (equal times: scheduling order).
  void advance(std::chrono::nanoseconds by);
  void advanceMs(std::int64_t ms) { advance(std::chrono::milliseconds(ms)); }
  void setWallMs(std::int64_t wallMs) { wallMs_ = wallMs; }
  // Timers neither fired nor cancelled.
  std::size_t pendingTimers() const;

 private:
  struct Pending {
    std::uint64_t dueNs;
    std::uint64_t order;
    TimerHandle handle;
    std::function<void()> task;
  };
  std::uint64_t uptimeNs_;
  std::int64_t wallMs_;
  std::uint64_t nextOrder_ = 0;
  std::vector<Pending> timers_;
};

}  // namespace quorvel_app::testing
