/*
 * Opens the manager and quick editor windows through a real WindowRouter and checks what they
 * show, send to the engine and report back. The engine is the fixture's scripted fake, so a test
 * first sets the replies, then calls show, then settle, which runs the queued work and Qt events
 * that fill the window. Only after that are widgets looked up by object name and driven with
 * simulated clicks and keys. The last two tests open no window: they check the application lookup
 * and start folders that the windows' services build on.
 */
#include "quorvel_app/manager_views/manager_windows.hpp"

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include "quorvel_app/kit/confirmation.hpp"

#include "quorvel_app/manager_views/dialog_file_picker.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"
#include "support/view_fixture.hpp"

namespace quorvel_app::manager_views {
namespace {

class ManagerWindowsTest : public testing::ViewFixture {
 protected:
  // Both builders capture a copy of the same services, so the two windows share one set of queues,
  // fakes and notification center. That center belongs to the fixture and is held by pointer, so
  // no window may outlive the test.
  ManagerWindowsTest() {
    router = std::make_shared<WindowRouter>(engine, *mainQueue);
    registry = std::make_shared<shell_views::WindowRegistry>();
    auto editors = services();
    registry->setBuilder(AppWindow::manager, [editors](const WindowRequest&, WindowRouter& r) {
      return makeManagerWindow(r, editors, {});
    });
    registry->setBuilder(AppWindow::quickEditor, [editors](const WindowRequest& request, WindowRouter& r) {
      return makeQuickEditorWindow(request, r, editors);
    });
    router->setFactory(registry);
    // Runs for a saved command; tests read the aliases back from saved in the order they arrived.
    router->onCommandSaved = [this](const std::string& alias) { saved.push_back(alias); };
  }
  // Only visible windows count, so one that is closed but not yet deleted is not found by mistake.
  // Answers nullptr when nothing matches, hence the ASSERT_TRUE after each call.
  QWidget* windowNamed(const char* name) {
    for (auto* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == name && widget->isVisible()) return widget;
    return nullptr;
  }

  std::shared_ptr<WindowRouter> router;
  std::shared_ptr<shell_views::WindowRegistry> registry;
  std::vector<std::string> saved;
};

TEST_F(ManagerWindowsTest, ManagerWindowAsksBeforeClosingWithUnsavedEdits) {
  scriptLibrary();
  router->show(AppWindow::manager);
  settle();
  auto* window = windowNamed("manager.window");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "命令管理器");
  auto* list = window->findChild<QWidget*>("manager.list");
  ASSERT_TRUE(list);

  router->window(AppWindow::manager)->performClose();  // clean: closes
  settle();
  EXPECT_FALSE(router->isOpen(AppWindow::manager));

  router->show(AppWindow::manager);
  settle();
  // The earlier pointer belonged to the window just closed, so the reopened one must be looked up
  // afresh.
  window = windowNamed("manager.window");
  ASSERT_TRUE(window);
  // A new command with one typed letter is an unsaved edit, which makes the next close ask instead
  // of closing.
  QTest::mouseClick(window->findChild<QAbstractButton*>("manager.new"), Qt::LeftButton);
  QTest::keyClicks(window->findChild<QLineEdit*>("manager.editor.alias"), "x");
  router->window(AppWindow::manager)->performClose();
  settle();
  EXPECT_TRUE(router->isOpen(AppWindow::manager));
  kit::Confirmation* prompt = nullptr;
  // Hidden confirmations may also be children of the window; only the visible one is the question
  // being asked.
  for (auto* box : window->findChildren<kit::Confirmation*>())
    if (box->isVisible()) prompt = box;
  ASSERT_TRUE(prompt);
  // The secondary button gives up the edit and lets the pending close go through.
  QTest::mouseClick(prompt->findChild<QAbstractButton*>("manager.confirm.secondary"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(router->isOpen(AppWindow::manager));
}

TEST_F(ManagerWindowsTest, QuickEditorSavesAndReportsTheAlias) {
  // The draft has id 0, as it is not stored yet; the save reply carries the stored command with id
  // 5.
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
  fake.replyData("commands.save", {{"command", command(5, "dl", "path", "~/Downloads")}});
  router->show(AppWindow::quickEditor, QuickEditorRequest::alias("path:/tmp"));
  settle();
  auto* window = windowNamed("quickEditor.window");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "新建命令");
  // The item key given in the request must reach the engine unchanged, as the only parameter.
  EXPECT_EQ(fake.callsOf("commands.draft_for_item").at(0).paramsJson(), nlohmann::json({{"key", "path:/tmp"}}));
  QTest::keyClicks(window->findChild<QLineEdit*>("quickEditor.alias"), "dl");
  QTest::mouseClick(window->findChild<QAbstractButton*>("quickEditor.save"), Qt::LeftButton);
  settle();
  EXPECT_EQ(saved, std::vector<std::string>{"dl"});
  EXPECT_FALSE(router->isOpen(AppWindow::quickEditor));
}

TEST_F(ManagerWindowsTest, QuickEditorForAnExistingCommandIsTitledEdit) {
  scriptLibrary();
  // Id 3 is the terminal command "up" from scriptLibrary, so commands.get finds it.
  router->show(AppWindow::quickEditor, QuickEditorRequest::edit(3));
  settle();
  auto* window = windowNamed("quickEditor.window");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "编辑命令");
  QTest::mouseClick(window->findChild<QAbstractButton*>("quickEditor.cancel"), Qt::LeftButton);
  settle();
  EXPECT_FALSE(router->isOpen(AppWindow::quickEditor));
  EXPECT_TRUE(fake.callsOf("commands.save").empty());
}

// The quick editor is of fixed size, 520 × 360, with a title and a close button only; the manager can be resized,
// maximised and minimised.
TEST_F(ManagerWindowsTest, TheQuickEditorIsOfFixedSizeWithOnlyACloseButton) {
  fake.replyData("commands.draft_for_item", command(0, "", "terminal", ""));
  router->show(AppWindow::quickEditor, QuickEditorRequest::newCommand(""));
  settle();
  auto* quick = windowNamed("quickEditor.window");
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->size(), QSize(520, 360));
  EXPECT_EQ(quick->minimumSize(), QSize(520, 360));
  EXPECT_EQ(quick->maximumSize(), QSize(520, 360));
  const Qt::WindowFlags flags = quick->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  // Minimum and maximum are equal, so Qt clamps 395 × 284 back to 520 × 360.
  quick->resize(395, 284);
  EXPECT_EQ(quick->size(), QSize(520, 360));

  router->show(AppWindow::manager);
  settle();
  auto* manager = windowNamed("manager.window");
  ASSERT_TRUE(manager);
  // QWIDGETSIZE_MAX is Qt's default maximum, meaning no limit was set. Without CustomizeWindowHint
  // the window keeps the platform's usual title bar buttons.
  EXPECT_EQ(manager->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  EXPECT_FALSE(manager->windowFlags().testFlag(Qt::CustomizeWindowHint));
}

// Applications are looked up, and the applications picker starts, in the folders the engine's catalogue scans.
TEST_F(ManagerWindowsTest, ApplicationsComeFromTheCatalogueScanFolders) {
  namespace fs = std::filesystem;
  const fs::path missing = fs::temp_directory_path() / "quorvel-no-such-folder";
  // The process id keeps test programs running at the same time out of each other's folder;
  // remove_all clears leftovers of an earlier run with the same id.
  const fs::path root = fs::temp_directory_path() / ("quorvel-scan-root-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "Editor.app" / "Contents");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the lookup reads it.
  std::ofstream(root / "Editor.app" / "Contents" / "Info.plist")
      << "<plist><dict><key>CFBundleIdentifier</key><string>com.example.Editor</string></dict></plist>";
  // The missing folder comes first, so taking the first root unchecked would fail the expectations
  // below.
  fake.replyData("catalog.status",
                 {{"apps", 1},
                  {"last_scan_ms", 5},
                  {"scanning", false},
                  {"roots",
                   {{{"path", missing.string()}, {"exists", false}, {"builtin", true}, {"enabled", true}},
                    {{"path", root.string()}, {"exists", true}, {"builtin", false}, {"enabled", true}}}}});
  // The lookup and picker are passed as null; windowServices has to supply the lookup, which the
  // next line dereferences.
  auto services =
      windowServices(*router, manager::EditorServices{nullptr, mainQueue, workQueue, clock, nullptr, nullptr, &center});
  EXPECT_EQ(services.apps->applicationPath("com.example.Editor"), (root / "Editor.app").string());
  EXPECT_EQ(applicationFolders(*engine), std::vector<fs::path>{root});
  // The first candidate does not exist on disk, so the second is chosen.
  EXPECT_EQ(startFolder(manager::FilePickerOptions::applications(), {missing, root}),
            QString::fromStdString(root.string()));
  // Default options are not for applications, so the scan folders are ignored and the home folder
  // is used.
  manager::FilePickerOptions files;
  EXPECT_EQ(startFolder(files, {root}), QDir::homePath());
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches this cleanup.
  fs::remove_all(root);
}

// A chosen application is named as the launcher names it: the catalogue's title (its localized display name).
TEST_F(ManagerWindowsTest, AnApplicationIsNamedAsTheCatalogueNamesIt) {
  // The title differs from the bundle's file name, so a name derived from the path would not pass.
  fake.replyData(
      "catalog.diagnose",
      {{"verdict", "found"},
       {"detail", "“计算器”在应用清单里，可以直接搜索"},
       {"actions", nlohmann::json::array()},
       {"folder", nullptr},
       {"matches",
        {{{"key", "app:com.apple.calculator"}, {"path", "/Applications/Calculator.app"}, {"title", "计算器"}}}}});
  auto services =
      windowServices(*router, manager::EditorServices{nullptr, mainQueue, workQueue, clock, nullptr, nullptr, &center});
  EXPECT_EQ(services.apps->displayName("/Applications/Calculator.app"), "计算器");
  // ASSERT, because the next line indexes the first call.
  ASSERT_EQ(fake.callsOf("catalog.diagnose").size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(fake.callsOf("catalog.diagnose")[0].params),
            (nlohmann::json{{"path", "/Applications/Calculator.app"}}));
}

}  // namespace
}  // namespace quorvel_app::manager_views
