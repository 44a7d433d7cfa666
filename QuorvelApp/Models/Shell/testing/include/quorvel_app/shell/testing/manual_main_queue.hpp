#pragma once
// A main queue that tests drain by hand: tasks wait until runAll() or runOne() is called.

#include <cstddef>
#include <functional>
#include <utility>

#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/testing/manual_tasks.hpp"

namespace quorvel_app::testing {

class ManualMainQueue : public MainQueue {
 public:
  void post(std::function<void()> task) override { tasks_.push(std::move(task)); }
  // Runs the oldest task; false when none waits.
  bool runOne() { return tasks_.runOne(); }
  // Runs tasks until none waits, including those posted meanwhile; answers how many ran.
  std::size_t runAll() { return tasks_.runAll(); }
  std::size_t pending() const { return tasks_.pending(); }

 private:
  ManualTasks tasks_;
};

}  // namespace quorvel_app::testing
