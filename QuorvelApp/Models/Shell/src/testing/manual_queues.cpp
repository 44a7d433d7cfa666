/*
 * Test queues that hold tasks until the test runs them, one at a time and in posting order, on the
 * thread that calls runOne or runAll. In both, the mutex guards the stored tasks and is released
 * before a task runs.
 */
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::testing {

void ManualMainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

bool ManualMainQueue::runOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  // The lock is gone by now because a task may post to this same queue, which takes the mutex
  // again.
  task();
  return true;
}

std::size_t ManualMainQueue::runAll() {
  // Tasks posted by a running task are run and counted too, so the loop ends only once a task
  // leaves the queue empty.
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

std::size_t ManualMainQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void ManualWorkQueue::run(WorkPriority priority, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // The priority is recorded, not obeyed. runOne leaves this list alone, so priorities() still
  // shows the tasks that have already run.
  priorities_.push_back(priority);
  tasks_.push_back(std::move(task));
}

bool ManualWorkQueue::runOne() {
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

std::size_t ManualWorkQueue::runAll() {
  std::size_t ran = 0;
  while (runOne()) ++ran;
  return ran;
}

std::size_t ManualWorkQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

std::vector<WorkPriority> ManualWorkQueue::priorities() const {
  std::lock_guard lock(mutex_);
  return priorities_;
}

}  // namespace quorvel_app::testing
