#pragma once
// The hand-run task list behind both manual queues: tasks wait, oldest first, until a test runs them.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quorvel_app::testing {

class ManualTasks {
 public:
  void push(std::function<void()> task);
  // Runs the oldest task; false when none waits.
  bool runOne();
  // Runs tasks until none waits, including those queued meanwhile; answers how many ran.
  std::size_t runAll();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace quorvel_app::testing
