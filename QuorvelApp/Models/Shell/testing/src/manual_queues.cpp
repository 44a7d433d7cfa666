/*
 * Holds tasks until a test runs them, so queued work happens on the test's own thread at a chosen
 * moment. ManualWorkQueue notes each priority, then hands the task to its ManualTasks.
 */
#include "quorvel_app/shell/testing/manual_tasks.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::testing {

void ManualTasks::push(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

bool ManualTasks::runOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // Runs after the lock is released, so a task may itself push more work.
  task();
  return true;
}

// Also runs tasks pushed while it is draining, and counts them.
std::size_t ManualTasks::runAll() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

std::size_t ManualTasks::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void ManualWorkQueue::run(WorkPriority priority, std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    priorities_.push_back(priority);
  }
  tasks_.push(std::move(task));
}

std::vector<WorkPriority> ManualWorkQueue::priorities() const {
  std::lock_guard lock(mutex_);
  return priorities_;
}

}  // namespace quorvel_app::testing
