#pragma once
// The Shell's queue and timer interfaces on Qt: the main queue and timers on the Qt event loop of the main
// thread, background work on a thread pool.

#include <QObject>
#include <QThreadPool>

#include <mutex>

#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::platform {

// Construct on the main thread.
class QtMainQueue final : public MainQueue {
 public:
  QtMainQueue();
  ~QtMainQueue() override;
  void post(std::function<void()> task) override;

  // Drops the tasks still waiting and every later one. Call on the main thread before the application object
  // goes: a waiting task may own windows, which must not be destroyed inside Qt's own teardown.
  void shutdown();

 private:
  std::mutex mutex_;
  QObject* receiver_;  // lives on the main thread; tasks run through its queued invocations
};

// Waits for running tasks when destroyed.
class ThreadPoolWorkQueue final : public WorkQueue {
 public:
  ThreadPoolWorkQueue();
  ~ThreadPoolWorkQueue() override;
  void run(WorkPriority priority, std::function<void()> task) override;
  void waitForDone();

 private:
  QThreadPool pool_;
};

// Construct on the main thread.
class QtTimers final : public Timers {
 public:
  QtTimers();
  ~QtTimers() override;
  TimerHandle after(std::chrono::milliseconds delay, std::function<void()> task) override;

 private:
  QObject* context_;
};

}  // namespace quorvel_app::platform
