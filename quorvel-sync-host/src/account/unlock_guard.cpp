/*
 * Counts failed unlocks and starts a waiting time once enough have come in a row; a success clears
 * both.
 */
#include "quorvel_sync_host/unlock_guard.hpp"

namespace quorvel_sync_host::account {

void UnlockGuard::failed(Clock::time_point now) {
  if (++failures_ < failures_before_wait) return;
  // Counting starts over, so the next wait again takes a full run of failures.
  failures_ = 0;
  until_ = now + wait;
}

void UnlockGuard::succeeded() {
  until_.reset();
  failures_ = 0;
}

std::optional<std::uint64_t> UnlockGuard::wait_left(Clock::time_point now) const {
  if (!until_ || *until_ <= now) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*until_ - now).count();
  constexpr std::int64_t second = 1'000'000'000;
  // Rounds up, so even one remaining nanosecond is reported as 1 second and never as 0.
  return static_cast<std::uint64_t>((left + second - 1) / second);
}

}  // namespace quorvel_sync_host::account
