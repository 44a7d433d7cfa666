// Every test program of the app runs with a Qt application (offscreen unless a platform is set): the desktop
// tests need one, and it lives exactly as long as the tests.
#include <QApplication>

#include <gtest/gtest.h>

#include "quorvel_app/platform/qt_translations.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  quorvel_app::platform::useChineseLocale();  // as in the program
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
