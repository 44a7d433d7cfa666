/*
 * Polls a condition until it holds or the time limit has passed.
 */
#include "quorvel_app/desktop_testing/wait_for.hpp"

#include <thread>

namespace quorvel_app::desktop_testing {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once even with a limit of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace quorvel_app::desktop_testing
