#pragma once

#include <chrono>
#include <functional>

namespace quorvel_app::desktop_testing {

// Polls `condition` until it holds (true) or `limit` has passed (false).
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20),
             std::chrono::milliseconds poll = std::chrono::milliseconds(50));

}  // namespace quorvel_app::desktop_testing
