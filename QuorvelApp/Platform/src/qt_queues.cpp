/*
 * Runs tasks on a Qt event loop, on a thread pool or after a delay. Queued and delayed tasks are
 * tied to a plain QObject that their class owns, so deleting it discards those still waiting; the
 * pool's destructor waits for its tasks instead.
 */
#include "quorvel_app/platform/qt_queues.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace quorvel_app::platform {

// Tasks run on the thread that creates the queue, since the receiver lives there.
QtMainQueue::QtMainQueue() : receiver_(new QObject) {}

QtMainQueue::~QtMainQueue() { shutdown(); }

void QtMainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  // Null after shutdown(): the task is dropped.
  if (!receiver_) return;
  QMetaObject::invokeMethod(
      receiver_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtMainQueue::shutdown() {
  QObject* receiver = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Leaves receiver_ null, so a second shutdown(), as from the destructor, deletes nothing.
    std::swap(receiver, receiver_);
  }
  // Outside the lock: destroying a waiting task may post again (and is then dropped).
  delete receiver;
}

ThreadPoolWorkQueue::ThreadPoolWorkQueue() { pool_.setMaxThreadCount(4); }

ThreadPoolWorkQueue::~ThreadPoolWorkQueue() { pool_.waitForDone(); }

void ThreadPoolWorkQueue::run(WorkPriority priority, std::function<void()> task) {
  // When all four threads are busy, waiting tasks with higher numbers start first.
  const int qtPriority = priority == WorkPriority::userInitiated ? 2 : priority == WorkPriority::standard ? 1 : 0;
  pool_.start(std::move(task), qtPriority);
}

void ThreadPoolWorkQueue::waitForDone() { pool_.waitForDone(); }

QtTimers::QtTimers() : context_(new QObject) {}

QtTimers::~QtTimers() { delete context_; }

TimerHandle QtTimers::after(std::chrono::milliseconds delay, std::function<void()> task) {
  TimerHandle handle;
  QTimer::singleShot(delay, context_, [handle, task = std::move(task)] {
    // Checked when the timer fires, not when it is set.
    if (!handle.isCancelled()) task();
  });
  return handle;
}

}  // namespace quorvel_app::platform
