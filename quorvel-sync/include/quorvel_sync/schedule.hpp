#pragma once
// When to run a sync round: a pure state machine fed with time-stamped events. It reads no clock, so every rule
// can be checked against a fake one. Local changes are debounced (a burst syncs 4 s after its last change, but
// never later than 30 s after its first), a round follows 10 s after start and 5 s after wake, a full round falls
// due every 15 minutes, and failed rounds back off exponentially up to 30 minutes.

#include <cstdint>
#include <optional>
#include <variant>

namespace quorvel_sync::schedule {

// Milliseconds since the Unix epoch, wall clock.
using TimeMs = std::int64_t;

inline constexpr TimeMs first_round_delay_ms = 10'000;
inline constexpr TimeMs resume_delay_ms = 5'000;
inline constexpr TimeMs local_quiet_ms = 4'000;
inline constexpr TimeMs local_longest_wait_ms = 30'000;
inline constexpr TimeMs full_round_period_ms = 900'000;
inline constexpr TimeMs first_backoff_ms = 30'000;
inline constexpr TimeMs longest_backoff_ms = 1'800'000;
inline constexpr std::uint32_t backoff_exponent_cap = 20;

struct LocalChange {
  TimeMs at = 0;
};
struct Started {
  TimeMs at = 0;
};
struct Resumed {
  TimeMs at = 0;
};
struct Tick {
  TimeMs at = 0;
};
struct Finished {
  TimeMs at = 0;
  bool ok = false;
};
using SyncEvent = std::variant<LocalChange, Started, Resumed, Tick, Finished>;

class Scheduler {
 public:
  // Updates the state; the due time, or nothing while a round runs or when nothing is due.
  std::optional<TimeMs> on_event(const SyncEvent& event);
  // When a round should start at `now`: marks it started and answers whether it is a full round.
  std::optional<bool> start_run(TimeMs now);

 private:
  void propose(TimeMs t);
  void local_change(TimeMs now);
  void finish(const Finished& event);

  std::optional<TimeMs> due_;
  std::optional<TimeMs> pending_since_;
  std::optional<TimeMs> backoff_until_;
  std::optional<TimeMs> next_full_;
  std::uint32_t failures_ = 0;
  bool due_from_local_ = false;
  bool running_ = false;
  bool this_round_full_ = false;
  bool local_during_round_ = false;
  bool full_requested_ = false;
};

}  // namespace quorvel_sync::schedule
