// Widget tests run offscreen unless a platform is set, with the theme the app gives itself.
#include <QApplication>

#include <gtest/gtest.h>

#include "quorvel_app/kit/theme.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quorvel_app::kit::Theme::shared().applyTo(application);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
