// The test programs of this folder run with a Qt application (offscreen unless a platform is set), since the
// channel and the signal watcher work on the Qt event loop.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "quorvel_app/platform/termination_signal.hpp"

int main(int argc, char** argv) {
  // As in the program: before any thread exists, so the signal test's SIGTERM reaches only the signalfd.
  quorvel_app::platform::blockTerminationSignal();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
