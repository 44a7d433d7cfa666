#pragma once
// A work queue that tests run by hand, on the test's own thread, so background work happens at a known moment.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "quorvel_app/shell/testing/manual_tasks.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::testing {

class ManualWorkQueue : public WorkQueue {
 public:
  void run(WorkPriority priority, std::function<void()> task) override;
  bool runOne() { return tasks_.runOne(); }
  std::size_t runAll() { return tasks_.runAll(); }
  std::size_t pending() const { return tasks_.pending(); }
  // The priorities of every task ever queued, in order.
  std::vector<WorkPriority> priorities() const;

 private:
  ManualTasks tasks_;
  mutable std::mutex mutex_;  // guards priorities_
  std::vector<WorkPriority> priorities_;
};

}  // namespace quorvel_app::testing
