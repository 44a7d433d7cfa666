// Smoke tests of the shell's views: the tray menu from the menu model, placeholder windows through the router,
// the location alert and the main menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/main_menu.hpp"
#include "quorvel_app/shell/menu_bar_model.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell_views/location_alert.hpp"
#include "quorvel_app/shell_views/main_menu_keys.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"
#include "quorvel_app/shell_views/tray_menu.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::shell_views {
namespace {

using quorvel_app::testing::FakeClock;
using quorvel_app::testing::FakeEngine;
using quorvel_app::testing::ManualMainQueue;
using quorvel_app::testing::ManualWorkQueue;

// The model comes last because its initializer uses the engine, queues and clock above it, and
// members are initialized in the order they are declared. Its callbacks capture this, so a fixture
// must stay where it was built.
struct MenuFixture {
  FakeEngine engine;
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  ManualWorkQueue work;
  FakeClock clock;
  std::vector<std::string> chosen;
  std::shared_ptr<MenuBarModel> model =
      MenuBarModel::create(engine.open(main),
                           {.onShowLauncher = [this] { chosen.push_back("launcher"); },
                            .onOpenSettings = [this] { chosen.push_back("settings"); },
                            .onOpenManager = [this] { chosen.push_back("manager"); },
                            .onQuit = [this] { chosen.push_back("quit"); }},
                           *main, work, clock);
};

TEST(TrayMenu, RowsBecomeActionsInOrder) {
  MenuFixture f;
  f.model->hotkeyText = "⌥Space";
  f.model->accountStatus = "已同步 · 刚刚";
  QMenu menu;
  fillMenu(menu, f.model->rows(), [&](MenuAction action) { f.model->trigger(action); });
  // Separators are written as "-", so a single comparison checks the titles, their order and their
  // grouping.
  QStringList titles;
  for (QAction* action : menu.actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(titles, (QStringList{"已同步 · 刚刚", "-", "显示启动器 ⌥Space", "命令管理器…", "设置…", "账户与同步…",
                                 "立即重新扫描应用", "-", "热键：⌥Space（已生效）", "-", "退出 Quorvel Dev"}));
  // Indexes count separators too: 0 is the status line, 1 a separator, 2 the launcher and 3 the
  // command manager.
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
  EXPECT_EQ(menu.actions()[3]->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
  EXPECT_EQ(menu.actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

  menu.actions()[2]->trigger();
  menu.actions().last()->trigger();
  // fillMenu connects its actions through queued connections, so nothing reaches f.chosen until
  // the event loop has run. The two choices then arrive in the order they were triggered.
  QApplication::processEvents();
  EXPECT_EQ(f.chosen, (std::vector<std::string>{"launcher", "quit"}));

  menu.adjustSize();
  screenshot_testing::saveScreenshot(menu, "app/tray-menu");
}

TEST(TrayMenu, TitlesWithAmpersandStayPlain) {
  QMenu menu;
  fillMenu(menu, {MenuRow{false, "A & B", MenuAction::none, "", false}}, [](MenuAction) {});
  // text() keeps the doubled ampersand that fillMenu wrote, while iconText() is derived from it
  // with the mnemonic markers resolved, which gives the title as a reader sees it.
  EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("A && B"));
  EXPECT_EQ(menu.actions()[0]->iconText(), QStringLiteral("A & B"));
}

// A router that gets its windows from a real registry with no builders set, so that a test sees
// placeholders unless it registers its own. The hide callback captures this and counts its calls
// in hidden.
struct RouterFixture {
  FakeEngine engine;
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<WindowRouter> router = std::make_shared<WindowRouter>(engine.open(main), *main);
  std::shared_ptr<WindowRegistry> registry = std::make_shared<WindowRegistry>();
  int hidden = 0;
  RouterFixture() {
    registry->setHideApplication([this] { ++hidden; });
    router->setFactory(registry);
  }
};

TEST(Placeholder, OpensWithTheRouteTitleAndIdentifier) {
  RouterFixture f;
  f.router->show(AppWindow::manager);
  // The cast gives access to the QWidget behind the router's interface, and a null result would
  // mean that the registry built some other kind of window.
  auto* window = dynamic_cast<RoutedWidgetWindow*>(f.router->window(AppWindow::manager));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->widget().windowTitle(), QStringLiteral("命令管理器"));
  EXPECT_EQ(window->widget().objectName(), QStringLiteral("manager.window"));
  // Plain text keeps a title or line that contains markup from being rendered as rich text.
  for (QLabel* label : window->widget().findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  screenshot_testing::saveScreenshot(window->widget(), "app/placeholder-manager");

  // performClose takes the user's path, so the router is asked first and could refuse; isOpen
  // turning false shows that it agreed and was told of the close.
  window->performClose();
  EXPECT_FALSE(f.router->isOpen(AppWindow::manager));
  EXPECT_EQ(f.hidden, 1);  // the last router window closed
  f.main->runAll();
}

TEST(Placeholder, ReviewWithoutAReplyOpensNothing) {
  RouterFixture f;
  // With no request given, the variant holds no ReviewReply, so requestFits fails, build returns
  // null and the router keeps no window for the route. The second call passes a reply and gets its
  // placeholder.
  f.router->show(AppWindow::review);
  EXPECT_FALSE(f.router->isOpen(AppWindow::review));
  f.router->show(AppWindow::review, ReviewReply{"{}"});
  EXPECT_TRUE(f.router->isOpen(AppWindow::review));
}

TEST(Placeholder, RegisteredBuilderWinsOverThePlaceholder) {
  RouterFixture f;
  int built = 0;
  // The builder passes the router on to RoutedWidgetWindow, since that is how the window's close
  // events get back to it. The lambda captures built by reference, so it must not be called after
  // this test ends.
  f.registry->setBuilder(AppWindow::settings, [&](const WindowRequest&, WindowRouter& router) {
    ++built;
    auto widget = std::make_unique<QWidget>();
    widget->setObjectName(QStringLiteral("custom"));
    return std::make_unique<RoutedWidgetWindow>(std::move(widget), router);
  });
  f.router->show(AppWindow::settings);
  EXPECT_EQ(built, 1);
}

TEST(LocationAlert, OneAtATimeWithIdentifiedButtons) {
  LocationAlert alert;
  int quits = 0;
  alert.show([&] { ++quits; });
  // The second call comes while the first alert is still up. The checks below then find one box,
  // and a single click on its continue button is enough to leave nothing shown.
  alert.show([&] { ++quits; });
  ASSERT_TRUE(alert.isShown());
  kit::Confirmation* box = alert.box();
  EXPECT_EQ(box->windowTitle(), QStringLiteral("请先把 Quorvel 移到“应用程序”文件夹"));
  auto* quit = box->findChild<QPushButton*>(QStringLiteral("location.quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_EQ(quit->text(), QStringLiteral("退出并打开“应用程序”文件夹"));
  auto* keep = box->findChild<QPushButton*>(QStringLiteral("location.continue"));
  ASSERT_NE(keep, nullptr);
  screenshot_testing::saveScreenshot(*box, "app/location-alert");
  keep->click();
  QApplication::processEvents();
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(alert.isShown());
}

// Every ordinary window carries the quit's Ctrl+Q, whether it showed before the menu was installed or after;
// prompts do not.
TEST(MainMenu, EveryWindowCarriesTheQuitKey) {
  // One window is shown before MainMenuKeys exists and another after it, because the first must be
  // picked up from the windows already open and the second when it appears.
  QWidget before;
  before.show();
  std::vector<MainMenuAction> chosen;
  MainMenuKeys keys(mainMenuModel(), [&](MainMenuAction action) { chosen.push_back(action); });
  QStringList shortcuts;
  for (QAction* action : keys.actions()) shortcuts << action->shortcut().toString();
  // The order matters beyond this check: the tests take the first action as quit and the last as
  // select all.
  EXPECT_EQ(shortcuts, (QStringList{"Ctrl+Q", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"}));
  QWidget after;
  after.show();
  // A frameless tool window still counts as an ordinary window and gets the keys; the Qt::Dialog
  // below does not.
  QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  panel.show();
  QWidget prompt(nullptr, Qt::Dialog);
  prompt.show();
  // Showing the window a second time must leave its action list as it was; the comparison of whole
  // lists below would catch a duplicate or a changed order.
  after.hide();
  after.show();
  EXPECT_EQ(before.actions(), keys.actions());
  EXPECT_EQ(after.actions(), keys.actions());
  EXPECT_EQ(panel.actions(), keys.actions());
  EXPECT_TRUE(prompt.actions().isEmpty());

  keys.actions()[0]->trigger();
  QApplication::processEvents();
  EXPECT_EQ(chosen, std::vector<MainMenuAction>{MainMenuAction::quit});
}

// An editing entry acts on the focused widget, as a Mac's main menu on the first responder.
TEST(MainMenu, EditingEntriesActOnTheFocusedWidget) {
  MainMenuKeys keys(mainMenuModel(), [](MainMenuAction) {});
  QWidget window;
  auto* field = new QLineEdit(QStringLiteral("gh"), &window);
  window.show();
  // Qt reports a focus widget only while its window is active, so the window is activated and the
  // events processed before the entry is triggered. The assertion stops the test here if the focus
  // never arrived.
  window.activateWindow();
  field->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), field);
  keys.actions().last()->trigger();  // 全选
  QApplication::processEvents();
  EXPECT_EQ(field->selectedText(), QStringLiteral("gh"));
}

}  // namespace
}  // namespace quorvel_app::shell_views
