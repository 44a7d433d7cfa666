/*
 * Provides one shared, stateless clock over the standard library. Uptime uses steady_clock, which
 * never runs backwards, so intervals belong there; wall time uses system_clock, which jumps when
 * the system time is set.
 */
#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app {
namespace {

class SystemClock : public Clock {
 public:
  std::uint64_t uptimeNs() const override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  std::int64_t wallMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace quorvel_app
