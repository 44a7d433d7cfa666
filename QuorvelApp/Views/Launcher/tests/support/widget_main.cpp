// Widget tests run offscreen unless a platform is set; the launcher's views read the test token tables.
#include <QApplication>

#include <gtest/gtest.h>

#include "support/test_tokens.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quorvel_app::launcher_views::setTokenSource(std::make_shared<quorvel_app::launcher_views::testing::TestTokens>());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
