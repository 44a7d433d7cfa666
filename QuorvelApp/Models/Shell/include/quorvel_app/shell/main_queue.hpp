#pragma once
// The main thread's queue: every model, the router and the menus live on the main thread, and work done
// elsewhere (engine events, background calls) comes back through here.

#include <functional>

namespace quorvel_app {

class MainQueue {
 public:
  virtual ~MainQueue() = default;
  // Runs `task` later on the main thread, in posting order. Safe to call from any thread, including the main
  // thread itself (the task then runs on a later turn, never inside this call).
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace quorvel_app
