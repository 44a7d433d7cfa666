#pragma once
// The throttle of unlock and verify attempts: five wrong secrets in a row start a wait of 30 s.

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvel_sync_host::account {

class UnlockGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint32_t failures_before_wait = 5;
  static constexpr std::chrono::seconds wait = std::chrono::seconds(30);

  void failed(Clock::time_point now);
  void succeeded();
  // Whole seconds left, rounded up, while a wait runs.
  std::optional<std::uint64_t> wait_left(Clock::time_point now) const;

 private:
  std::optional<Clock::time_point> until_;
  std::uint32_t failures_ = 0;
};

}  // namespace quorvel_sync_host::account
