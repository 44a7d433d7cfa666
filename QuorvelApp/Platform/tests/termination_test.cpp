// SIGTERM arrives as a main-loop event and is never left ignored.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <signal.h>

#include "quorvel_app/platform/termination_signal.hpp"

namespace quorvel_app::platform {
namespace {

TEST(Termination, SigtermReachesTheWatcherAndKeepsTheDefaultDisposition) {
  int received = 0;
  TerminationWatcher watcher([&] { ++received; });
  // Asserted before the kill, so a watcher that could not start ends the test with no SIGTERM
  // sent.
  ASSERT_TRUE(watcher.isWatching());
  ::kill(::getpid(), SIGTERM);
  // Bounds the event pumping to about five seconds, so a lost signal fails the count below instead
  // of hanging.
  QElapsedTimer timer;
  timer.start();
  while (received == 0 && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(received, 1);

  // With a null new action, sigaction only queries. An ignored SIGTERM would be inherited through
  // exec by started programs.
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace quorvel_app::platform
