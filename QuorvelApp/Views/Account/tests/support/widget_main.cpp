// The widget tests' main: an offscreen QApplication with the CJK font the interface needs.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include "quorvel_app/kit/theme.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quorvel_app::kit::Theme::shared().applyTo(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
