/*
 * Drives the real file dialog with simulated clicks and keys over a small temporary folder tree. A
 * test opens the dialog through the fixture's picker, acts on its list or name field, and then
 * looks at the path the callback stored, the folder the dialog shows, or the notice it raised.
 * Widgets are found by object name or button text, so the tests depend on those names and on the
 * Chinese labels. The helpers wait for the window and the folder list, because both become ready
 * only after events are processed.
 */
#include "quorvel_app/manager_views/dialog_file_picker.hpp"

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "quorvel_app/screenshot_testing/screenshot.hpp"

namespace quorvel_app::manager_views {
namespace {

namespace fs = std::filesystem;
using manager::FilePickerOptions;

// Each test gets a fresh tree with two plain folders, one bundle and one file, enough to tell
// apart the kinds of item the options allow or refuse.
class DialogFilePickerTest : public ::testing::Test {
 protected:
  DialogFilePickerTest() : root(fs::temp_directory_path() / ("quorvel-picker-" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root / "docs");
    fs::create_directories(root / "Utilities");
    // A folder with the .app ending and a Contents folder is all these tests need as a bundle.
    fs::create_directories(root / "Editor.app" / "Contents");
    std::ofstream(root / "notes.txt") << "notes";
  }
  ~DialogFilePickerTest() override {
    // A failed assertion can leave a dialog or notice open; it is closed here before its folder is
    // deleted, and cannot be found by the next test.
    for (auto* widget : QApplication::topLevelWidgets())
      if (widget->isVisible()) widget->close();
    QApplication::processEvents();
    fs::remove_all(root);
  }

  // Shows a dialog and returns it while it is still open; the choice arrives later in chosen. The
  // first visible match is returned, so an earlier dialog must be closed before the next call.
  // Null means that no dialog appeared.
  QFileDialog* open(const FilePickerOptions& options) {
    picker.pick(options, [this](const std::string& path) { chosen = path; });
    QApplication::processEvents();
    for (auto* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != "filePicker" || !widget->isVisible()) continue;
      widget->activateWindow();  // the user works in it
      // EXPECT is used because ASSERT does not compile in a function that returns a value.
      EXPECT_TRUE(QTest::qWaitForWindowActive(widget));
      return static_cast<QFileDialog*>(widget);
    }
    return nullptr;
  }
  // The entry of the current folder's list named `name`, once the list has read the folder.
  static QModelIndex entry(QFileDialog& dialog, const QString& name) {
    auto* list = dialog.findChild<QListView*>("listView");
    QModelIndex found;
    (void)QTest::qWaitFor([&] {
      // Rows are counted under the list's root index, since the file model is a tree and the shown
      // folder is one node in it. Without a list the loop is skipped, the wait runs out and the
      // index stays invalid.
      for (int row = 0; list && row < list->model()->rowCount(list->rootIndex()); ++row) {
        auto index = list->model()->index(row, 0, list->rootIndex());
        if (index.data().toString() == name) found = index;
      }
      return found.isValid();
    });
    // A plain model index is valid only until the model changes, so callers use it at once.
    return found;
  }
  // Looks only in the dialog's button box, which must exist, and compares the whole text; null if
  // no button matches.
  static QPushButton* button(QFileDialog& dialog, const QString& text) {
    for (auto* found : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
      if (found->text() == text) return found;
    return nullptr;
  }
  // The user types a name into the dialog's name field and presses Return.
  static void typeName(QFileDialog& dialog, const QString& name) {
    // The index is dropped; the call is made for its wait.
    entry(dialog, "docs");  // the user reads the folder before typing
    dialog.activateWindow();
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its own
    // checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(field);
    field->setFocus();
    // Clearing first keeps the typed name from being appended to text already in the field.
    field->clear();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The user clicks an item of the current folder in the list and presses "选择".
  static void selectAndChoose(QFileDialog& dialog, const fs::path& item) {
    // Only the last part of the path is looked up, so the item must lie directly in the folder
    // shown.
    const QModelIndex found = entry(dialog, QString::fromStdString(item.filename().string()));
    ASSERT_TRUE(found.isValid());
    auto* list = dialog.findChild<QListView*>("listView");
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found).center());
    QApplication::processEvents();
    auto* choose = button(dialog, "选择");
    ASSERT_TRUE(choose);
    // A click on a disabled button would do nothing and look like a refused choice.
    ASSERT_TRUE(choose->isEnabled());
    QTest::mouseClick(choose, Qt::LeftButton);
    QApplication::processEvents();
  }
  static QMessageBox* notice() {
    for (auto* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "filePicker.notice" && widget->isVisible()) return static_cast<QMessageBox*>(widget);
    return nullptr;
  }
  // The types stay at their default, which the table test below relies on to pick the picker for a
  // row.
  FilePickerOptions targetOptions(bool directories, bool packages) {
    FilePickerOptions options;
    options.directories = directories;
    options.packagesAsDirectories = packages;
    options.directory = root.string();
    return options;
  }

  fs::path root;
  // Starts without application folders; tests that need some assign another picker here, because
  // open() uses this member.
  DialogFilePicker picker{{}};
  // Empty until the callback runs, so nullopt means that nothing was chosen.
  std::optional<std::string> chosen;
};

// What "选择" does with the selected item, for the options of a path, an application and a program.
TEST_F(DialogFilePickerTest, ChoosesWhatTheOptionsAllowAndEntersTheOtherFolders) {
  struct Case {
    const char* name;
    FilePickerOptions options;
    const char* item;
    bool chosen;  // else the dialog shows the item's content
  };
  DialogFilePicker applicationsPicker({root});
  const Case cases[] = {
      {"a folder for a path", targetOptions(true, false), "docs", true},
      {"a file for a path", targetOptions(true, false), "notes.txt", true},
      {"a bundle for a path", targetOptions(true, false), "Editor.app", true},
      {"a folder for a program", targetOptions(false, true), "docs", false},
      {"a bundle for a program", targetOptions(false, true), "Editor.app", false},
      {"a file for a program", targetOptions(false, true), "notes.txt", true},
      {"a bundle for an application", FilePickerOptions::applications(), "Editor.app", true},
      {"a folder for an application", FilePickerOptions::applications(), "Utilities", false},
  };
  for (const auto& row : cases) {
    // Rows with types are the application picks. Their options are not given the root here, so
    // they need the picker that knows it to start there.
    chosen.reset();
    picker = row.options.types.empty() ? DialogFilePicker{} : applicationsPicker;
    // A dialog that chose deletes itself once closed.
    QPointer<QFileDialog> dialog = open(row.options);
    ASSERT_TRUE(dialog) << row.name;
    ASSERT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), root) << row.name;
    selectAndChoose(*dialog, root / row.item);
    // For "docs" as a program, the button enters the folder: chosen stays empty and the dialog now
    // shows root/docs. For "docs" as a path, chosen becomes root/docs and the dialog closes.
    if (row.chosen) {
      EXPECT_EQ(chosen, (root / row.item).string()) << row.name;
      EXPECT_TRUE(!dialog || !dialog->isVisible()) << row.name;
    } else {
      EXPECT_EQ(chosen, std::nullopt) << row.name;
      ASSERT_TRUE(dialog && dialog->isVisible()) << row.name;
      EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), root / row.item) << row.name;
      // Left visible, this dialog could be returned by open() for the next row.
      dialog->reject();
    }
    QApplication::processEvents();
  }
}

TEST_F(DialogFilePickerTest, ATypedNameIsChosenWhenItExistsAndAnsweredWhenItDoesNot) {
  auto* dialog = open(targetOptions(true, false));
  ASSERT_TRUE(dialog);
  typeName(*dialog, "no-such-file");
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_TRUE(dialog->isVisible());
  auto* message = notice();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text(), "找不到“no-such-file”，请检查名称或从列表中选择。");
  // The notice is dismissed before the second name, as typeName needs the dialog to be the active
  // window again.
  message->accept();
  QApplication::processEvents();
  typeName(*dialog, "docs");
  EXPECT_EQ(chosen, (root / "docs").string());
}

TEST_F(DialogFilePickerTest, AFileIsNoApplication) {
  DialogFilePicker applications({root});
  picker = applications;
  auto* dialog = open(FilePickerOptions::applications());
  ASSERT_TRUE(dialog);
  // The file exists in the folder shown, so the refusal is about its kind and not about a missing
  // name.
  typeName(*dialog, "notes.txt");
  EXPECT_EQ(chosen, std::nullopt);
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->text(), "“notes.txt”不是应用，请选择一个 .app 应用。");
}

// Opening a bundle in the list (a double click) chooses it as one item instead of showing its content.
TEST_F(DialogFilePickerTest, OpeningABundleChoosesIt) {
  DialogFilePicker applications({root});
  picker = applications;
  auto* dialog = open(FilePickerOptions::applications());
  ASSERT_TRUE(dialog);
  auto* list = dialog->findChild<QListView*>("listView");
  ASSERT_TRUE(list);
  const QModelIndex bundle = entry(*dialog, "Editor.app");
  ASSERT_TRUE(bundle.isValid());
  // Taken once, so that both clicks land on the same spot.
  const QPoint centre = list->visualRect(bundle).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
  QApplication::processEvents();
  EXPECT_EQ(chosen, (root / "Editor.app").string());
}

// The sidebar of an applications pick: the folders that exist, once each, however often they are named.
TEST_F(DialogFilePickerTest, TheApplicationFoldersThatExistAreListedOnce) {
  // Tools is a second name for Utilities. Of the six folders passed below, two do not exist and
  // three lead to Utilities, by its own path, by the link and with a trailing slash, which leaves
  // the root and Utilities in the order given.
  fs::create_directory_symlink(root / "Utilities", root / "Tools");
  DialogFilePicker applications({root / "Missing", root, root / "Gone" / "Applications", root / "Utilities",
                                 root / "Tools", root / "Utilities/"});
  picker = applications;
  auto* dialog = open(FilePickerOptions::applications());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->sidebarUrls(),
            (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(root.string())),
                         QUrl::fromLocalFile(QString::fromStdString((root / "Utilities").string()))}));
}

TEST_F(DialogFilePickerTest, SpeaksChinese) {
  auto* dialog = open(targetOptions(true, false));
  ASSERT_TRUE(dialog);
  // A fixed size keeps the screenshot's dimensions the same from run to run.
  dialog->resize(720, 440);
  EXPECT_EQ(dialog->windowTitle(), "选择文件或文件夹");
  EXPECT_TRUE(button(*dialog, "取消"));
  EXPECT_EQ(dialog->nameFilters(), QStringList{"所有文件 (*)"});
  // The accept button keeps its name while a folder is selected.
  auto* list = dialog->findChild<QListView*>("listView");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry(*dialog, "docs")).center());
  QApplication::processEvents();
  EXPECT_TRUE(button(*dialog, "选择"));
  // One click selects the folder without entering it, so the folder itself is the selected file.
  EXPECT_EQ(dialog->selectedFiles(), QStringList{QString::fromStdString((root / "docs").string())});
  screenshot_testing::saveScreenshot(*dialog, "manager/file-picker");
}

}  // namespace
}  // namespace quorvel_app::manager_views
