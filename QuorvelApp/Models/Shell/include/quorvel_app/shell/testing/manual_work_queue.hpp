#pragma once
// A work queue that tests run by hand, on the test's own thread, so background work happens at a known moment.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::testing {

class ManualWorkQueue : public WorkQueue {
 public:
  void run(WorkPriority priority, std::function<void()> task) override;
  bool runOne();
  std::size_t runAll();
  std::size_t pending() const;
  // The priorities of every task ever queued, in order.
  std::vector<WorkPriority> priorities() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::vector<WorkPriority> priorities_;
};

}  // namespace quorvel_app::testing
