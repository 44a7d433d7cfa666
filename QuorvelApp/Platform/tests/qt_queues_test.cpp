// The main queue, work queue and timers on Qt.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include "quorvel_app/platform/qt_queues.hpp"

namespace quorvel_app::platform {
namespace {

// Checks the Qt main queue, thread pool and timers by running the event loop by hand. Tasks posted
// to the main queue and timers run only while a test spins that loop; pool work runs on another
// thread and is waited for directly. Spinning ends after five seconds without a report, so the
// tests check their results afterwards.
template <class Done>
void spinUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtMainQueue, RunsPostsFromAnyThreadOnTheMainThreadInOrder) {
  QtMainQueue queue;
  std::vector<int> ran;
  const auto mainThread = std::this_thread::get_id();
  bool onMain = true;
  std::thread other([&] {
    queue.post([&] {
      ran.push_back(1);
      onMain = std::this_thread::get_id() == mainThread;
    });
  });
  // Joining first settles the order: 1 is in the queue before 2 is posted.
  other.join();
  queue.post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());  // never inside post
  spinUntil([&] { return ran.size() == 2; });
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_TRUE(onMain);
}

TEST(QtMainQueue, ShutdownDropsWaitingAndLaterTasks) {
  QtMainQueue queue;
  int ran = 0;
  auto owned = std::make_shared<int>(0);
  queue.post([&ran, owned] { ++ran; });
  queue.shutdown();
  // It would be 2 while the queue still held the task's copy.
  EXPECT_EQ(owned.use_count(), 1);  // the waiting task is gone, with what it held
  queue.post([&] { ++ran; });
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
}

TEST(ThreadPoolWorkQueue, RunsOffTheCallingThread) {
  ThreadPoolWorkQueue work;
  std::atomic<bool> elsewhere = false;
  const auto caller = std::this_thread::get_id();
  work.run(WorkPriority::utility, [&] { elsewhere = std::this_thread::get_id() != caller; });
  work.waitForDone();
  EXPECT_TRUE(elsewhere);
}

TEST(QtTimers, CancelledTimersDoNotRun) {
  QtTimers timers;
  int ran = 0;
  timers.after(std::chrono::milliseconds(1), [&] { ran += 1; });
  // The amounts tell the timers apart: 1 means only the first ran, 11 both.
  timers.after(std::chrono::milliseconds(1), [&] { ran += 10; }).cancel();
  spinUntil([&] { return ran != 0; });
  // One more pass gives the cancelled timer, due at the same time, its chance to run.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace quorvel_app::platform
