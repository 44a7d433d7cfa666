// Qt's stock dialogs and buttons speak the interface's language.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "quorvel_app/platform/qt_translations.hpp"

namespace quorvel_app::platform {
namespace {

TEST(QtTranslations, StockDialogAndButtonTextsAreChinese) {
  ASSERT_NE(QCoreApplication::instance(), nullptr);
  ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open").toStdString(), "打开");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:").toStdString(), "文件名称(&N)：");
}

// The file dialogs' type column asks under the context Qt 6 moved the names to.
TEST(QtTranslations, TheFileDialogsTypeNamesAreChinese) {
  ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance()));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms").toStdString(),
            "文件夹");
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive").toStdString(), "驱动器");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
}

}  // namespace
}  // namespace quorvel_app::platform
