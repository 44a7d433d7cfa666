// The program's Qt desktop, offscreen: toasts, the theme, and what a desktop without X11 or a tray answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>

#include "quorvel_app/app/qt_desktop.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/manager_views/dialog_file_picker.hpp"
#include "quorvel_app/platform/qt_translations.hpp"
#include "quorvel_app/platform/x11_hotkey_backend.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::app {
namespace {

// Builds the real QtDesktop on a fake clock and hand-run queues, so toast timing does not depend
// on real time. The desktop is declared last because it is built from the members above it: they
// are constructed before it and destroyed after it. Widgets need a QApplication, which has to
// exist before a test starts. The theme, the palette and the installed translations belong to the
// whole process, so what one test changes there reaches the next unless it is put back.
class QtDesktopTest : public ::testing::Test {
 protected:
  quorvel_app::testing::FakeClock clock;
  quorvel_app::testing::ManualWorkQueue work;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> main =
      std::make_shared<quorvel_app::testing::ManualMainQueue>();
  AppLog log;
  QtDesktop desktop{BundleLayout{}, log, main, work, clock, clock};
};

TEST_F(QtDesktopTest, ToastShowsOnTheFloatingPanel) {
  desktop.showToast("已保存“gh”");
  QWidget* panel = nullptr;
  // The desktop gives no handle to the toast's panel, so the visible top-level window is taken for
  // it. A window left open by an earlier test could be picked instead.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) panel = window;
  }
  ASSERT_NE(panel, nullptr);
  screenshot_testing::saveScreenshot(*panel, "app/toast-panel");
  // Moves the fake clock only; the events that follow from it then get their turn while the
  // desktop still exists.
  clock.advanceMs(2700);
  QApplication::processEvents();
}

TEST_F(QtDesktopTest, TheAppearanceSettingLeavesTheWindowsOnTheDesktopsLookAndTheDebugOverrideForcesIt) {
  // The setting asks for dark, yet theme and palette stay light: here the desktop's look decides.
  desktop.applyAppearance(Appearance::dark);
  EXPECT_EQ(kit::Theme::shared().appearance(), kit::Appearance::light) << "the offscreen desktop is light";
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#f6f7f9"));
  desktop.applyAppearance(Appearance::light);
  EXPECT_EQ(kit::Theme::shared().appearance(), kit::Appearance::light);
  desktop.forceAppearance(true);
  // The setting is applied after the override and asks for the opposite, which shows that the
  // override wins whatever the order.
  desktop.applyAppearance(Appearance::light);
  EXPECT_EQ(kit::Theme::shared().appearance(), kit::Appearance::dark);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#15171c"));
  // The theme is shared by the process, so both it and the application's palette go back to light;
  // otherwise later tests would run dark.
  kit::Theme::shared().setAppearance(kit::Appearance::light);
  kit::Theme::shared().applyTo(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

// The file dialogs the windows open are Qt's own: with its translations loaded they are Chinese too.
TEST_F(QtDesktopTest, QtsOwnFileDialogIsChinese) {
  ASSERT_TRUE(platform::installQtTranslations(*QCoreApplication::instance()));
  QFileDialog dialog(nullptr, QString::fromUtf8("选择文件"), QDir::homePath());
  // A native dialog would have no Qt child widgets, and the lookups below by type and object name
  // would find nothing.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.show();
  QApplication::processEvents();
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().toStdString(), "取消");
  auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
  ASSERT_NE(fileName, nullptr);
  EXPECT_EQ(fileName->text().toStdString(), "文件名称(&N)：");
  screenshot_testing::saveScreenshot(dialog, "app/file-dialog-zh");
}

// Under a C or English locale as well (the tests run with LC_ALL=C): the dialogs' list names a folder's type and
// writes its date in Chinese, as the windows around it do.
TEST_F(QtDesktopTest, QtsFileDialogListsTypesAndDatesInChinese) {
  ASSERT_TRUE(platform::installQtTranslations(*QCoreApplication::instance()));
  // The process id keeps parallel runs apart, and a folder left by an earlier process with the
  // same id is removed first.
  const QString root = QDir::tempPath() + QStringLiteral("/quorvel-dialog-locale-") + QString::number(::getpid());
  QDir(root).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/docs")));
  // Built from local time, as the dialog shows it, so the expected "03:04" does not depend on the
  // machine's time zone.
  const timespec modified{QDateTime(QDate(2026, 1, 2), QTime(3, 4)).toSecsSinceEpoch(), 0};
  // utimensat takes the access time first and the modification time second; the dialog shows the
  // latter.
  const timespec times[2] = {modified, modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root + QStringLiteral("/docs")).toLocal8Bit().constData(), times, 0), 0);

  QFileDialog dialog(nullptr, QString::fromUtf8("选择文件夹"), root);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  // The model reads the folder on a thread of its own.
  QModelIndex folder;
  QElapsedTimer waited;
  waited.start();
  // An index can be valid before the folder's details are in, so the loop also waits for the
  // date's text, for ten seconds at most. Processing events is what lets the reading thread's
  // results reach the model.
  while (waited.elapsed() < 10'000) {
    folder = model->index(root + QStringLiteral("/docs"));
    if (folder.isValid() && !folder.siblingAtColumn(3).data().toString().isEmpty()) break;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_TRUE(folder.isValid());
  // Column 2 is the type and column 3 the modification date. Month and day are written without a
  // leading zero, the hour with one: 2026/1/2 03:04.
  EXPECT_EQ(folder.siblingAtColumn(2).data().toString().toStdString(), "文件夹");
  EXPECT_EQ(folder.siblingAtColumn(3).data().toString().toStdString(), "2026/1/2 03:04");
  screenshot_testing::saveScreenshot(dialog, "app/file-dialog-details-zh");
  dialog.close();
  QDir(root).removeRecursively();
}

// The editor's picker labels its fields as Qt's own dialogs (the settings' and the import's choices) label theirs.
TEST_F(QtDesktopTest, ThePickersLabelTheSameFieldsAlike) {
  ASSERT_TRUE(platform::installQtTranslations(*QCoreApplication::instance()));
  manager_views::DialogFilePicker picker;
  picker.pick(manager::FilePickerOptions{}, [](const std::string&) {});
  QApplication::processEvents();
  QFileDialog* editors = nullptr;
  // The picker keeps its dialog to itself, so it is looked up by object name; the visibility check
  // passes over one that is not showing.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QStringLiteral("filePicker") && window->isVisible())
      editors = qobject_cast<QFileDialog*>(window);
  }
  ASSERT_NE(editors, nullptr);
  // Never shown: the labels can be read from an unshown dialog, and it stays out of the
  // screenshot.
  QFileDialog stock(nullptr, QString::fromUtf8("选择文件夹"), QDir::homePath());
  for (QFileDialog* dialog : {editors, &stock}) {
    EXPECT_EQ(dialog->labelText(QFileDialog::LookIn).toStdString(), "查找范围：");
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName).toStdString(), "文件名称(&N)：");
    EXPECT_EQ(dialog->labelText(QFileDialog::FileType).toStdString(), "文件类型：");
  }
  screenshot_testing::saveScreenshot(*editors, "app/editor-picker-zh");
  editors->close();
}

TEST_F(QtDesktopTest, WithoutX11OrTrayTheAppStillRuns) {
  // A backend is returned even without a display, and each call answers with a status, so the
  // caller needs no separate check for X11. The status item differs: without a tray there is none,
  // and callers get null.
  auto hotkeys = desktop.hotkeyBackend();
  EXPECT_EQ(hotkeys->installHandler([](HotkeyEventKind) {}), platform::kHotkeyNoDisplay);
  EXPECT_EQ(hotkeys->registerKey(16, 0x1900), platform::kHotkeyNoDisplay);
  EXPECT_EQ(desktop.makeStatusItem(nullptr), nullptr);
}

}  // namespace
}  // namespace quorvel_app::app
