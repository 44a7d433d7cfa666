#pragma once
// Background queues for engine calls that must not block the main thread (sync status, rescans, account work,
// update checks, imports). Results go back through MainQueue.

#include <functional>

namespace quorvel_app {

enum class WorkPriority {
  standard,       // the default global queue
  utility,        // the menu bar's account line
  userInitiated,  // work the user is waiting for, such as the menu's rescan
};

class WorkQueue {
 public:
  virtual ~WorkQueue() = default;
  // Runs `task` on a background thread; never on the calling thread inside this call.
  virtual void run(WorkPriority priority, std::function<void()> task) = 0;
};

}  // namespace quorvel_app
