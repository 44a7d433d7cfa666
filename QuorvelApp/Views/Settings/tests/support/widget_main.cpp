// The widget tests' main: an offscreen QApplication with the CJK font the interface needs.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
