#pragma once
// A main queue that tests drain by hand: tasks wait until runAll() or runOne() is called.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "quorvel_app/shell/main_queue.hpp"

namespace quorvel_app::testing {

class ManualMainQueue : public MainQueue {
 public:
  void post(std::function<void()> task) override;
  // Runs the oldest task; false when none waits.
  bool runOne();
  // Runs tasks until none waits, including those posted meanwhile; answers how many ran.
  std::size_t runAll();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace quorvel_app::testing
