// Qt's stock dialogs and buttons speak the interface's language.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "quorvel_app/platform/qt_translations.hpp"

namespace quorvel_app::platform {
namespace {

TEST(QtTranslations, StockDialogAndButtonTextsAreChinese) {
  int argc = 1;
  char name[] = "qt_translations_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  ASSERT_TRUE(installQtTranslations(application));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open").toStdString(), "打开");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").toStdString(), "文件名称(&N)：");
}

}  // namespace
}  // namespace quorvel_app::platform
