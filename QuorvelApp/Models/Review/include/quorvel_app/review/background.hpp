#pragma once
// Where a window model runs its one slow engine call and how the answer comes back: replaceable
// closures, so tests run both steps by hand.

#include <functional>
#include <memory>

#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app {

struct Background {
  std::function<void(std::function<void()>)> schedule;  // off the main thread
  std::function<void(std::function<void()>)> deliver;   // back on the main thread

  // Work on the given queue with the given priority, answers through the main queue.
  static Background over(std::shared_ptr<WorkQueue> work, std::shared_ptr<MainQueue> main,
                         WorkPriority priority = WorkPriority::userInitiated) {
    return {[work, priority](std::function<void()> task) { work->run(priority, std::move(task)); },
            [main](std::function<void()> task) { main->post(std::move(task)); }};
  }
};

}  // namespace quorvel_app
