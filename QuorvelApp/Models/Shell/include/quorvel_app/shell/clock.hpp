#pragma once
// Time for the models: a monotonic uptime clock, the wall clock, and main-thread timers, so that every timed rule
// (the menu's 3.0 s rescan title, toasts, the daily update check) is tested with a fake clock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorvel_app {

class Clock {
 public:
  virtual ~Clock() = default;
  // Nanoseconds of the monotonic uptime clock.
  virtual std::uint64_t uptimeNs() const = 0;
  // Milliseconds since the Unix epoch.
  virtual std::int64_t wallMs() const = 0;
};

// The real clocks (steady and system clocks of the standard library).
const Clock& systemClock();

// A cancellable handle of a scheduled timer. Copies share one state; dropping a handle does not cancel.
class TimerHandle {
 public:
  TimerHandle() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
  void cancel() const { cancelled_->store(true); }
  bool isCancelled() const { return cancelled_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Timers {
 public:
  virtual ~Timers() = default;
  // Runs `task` on the main thread once `delay` has passed, unless the returned handle was cancelled first.
  virtual TimerHandle after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace quorvel_app
