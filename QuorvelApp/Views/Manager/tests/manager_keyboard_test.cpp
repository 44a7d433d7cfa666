// The manager window by keyboard alone: the list's keys open commands (through the unsaved-edits check) and tick
// them in selection mode, the list, the sidebar entries and the account line show a ring and say their names, and
// the keyboard stays in the window after a batch and after deleting the open command.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "quorvel_app/kit/confirmation.hpp"
#include "quorvel_app/kit/field_dialog.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "support/view_fixture.hpp"
#include "type_text.hpp"

namespace quorvel_app::manager_views {
namespace {

using nlohmann::json;

class ManagerKeyboardTest : public testing::ViewFixture {
 public:
  std::unique_ptr<ManagerView> open() {
    model = manager::ManagerModel::make(services());
    auto view = std::make_unique<ManagerView>(model, [] { return std::optional<std::string>(); });
    view->resize(1000, 640);
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    settle();
    return view;
  }
  // The list with the keyboard, as Tab gives it.
  QListView* focusList(ManagerView& view) {
    auto* list = find<QListView>(view, "manager.list");
    kit::giveKeyboardFocus(list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }));
    return list;
  }
  void press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    settle();
  }
  // The row the list's accessibility interface reports focused, -1 for none.
  static int accessibleFocusedRow(QListView* list) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    if (!iface) return -2;
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (child && child->state().focused) return i;
    }
    return -1;
  }
  static int selectedRow(QListView* list) {
    const auto rows = list->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
  }
  kit::Confirmation* dialog(ManagerView& view) {
    for (auto* box : view.findChildren<kit::Confirmation*>())
      if (box->isVisible()) return box;
    return nullptr;
  }
  // The keyboard is in the window, on a control that shows and can be used.
  static bool keyboardInWindow(QWidget& view) {
    QWidget* focus = QApplication::focusWidget();
    return focus && view.isAncestorOf(focus) && focus->isVisible() && focus->isEnabled();
  }
  // The window manager gives the window the keyboard back when a dialog closes (the offscreen platform does not).
  static void backFromDialog(QWidget& view) {
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    QApplication::processEvents();
  }
  static std::string colorAt(QWidget& view, QWidget* widget, QPoint at) {
    return view.grab().toImage().pixelColor(widget->mapTo(&view, at)).name().toStdString();
  }
  std::shared_ptr<manager::ManagerModel> model;
};

// ↓ ↑ Home End open the command of the row they reach; the row with the keyboard is the open one, selected, and
// the one assistive technology hears is focused. With one command and with four.
TEST_F(ManagerKeyboardTest, ArrowsHomeAndEndMoveTheOpenCommand) {
  struct Step {
    Qt::Key key;
    std::int64_t open;  // the command open after the key
    int row;
  };
  const std::vector<Step> four = {{Qt::Key_Down, 1, 0}, {Qt::Key_Down, 2, 1},    {Qt::Key_End, 4, 3},
                                  {Qt::Key_Down, 4, 3}, {Qt::Key_Up, 3, 2},      {Qt::Key_Home, 1, 0},
                                  {Qt::Key_Up, 1, 0},   {Qt::Key_PageDown, 4, 3}};
  const std::vector<Step> one = {{Qt::Key_Down, 7, 0}, {Qt::Key_End, 7, 0}, {Qt::Key_Up, 7, 0}};
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "one command" : "four commands");
    if (single) {
      const auto row = command(7, "qv", "path", "/tmp", "唯一");
      fake.replyData("commands.list", {{"commands", {row}}, {"categories", json::array()}});
      fake.replyData("commands.get", row);
    } else {
      scriptLibrary();
    }
    auto view = open();
    auto* list = focusList(*view);
    EXPECT_FALSE(model->current());
    EXPECT_FALSE(list->currentIndex().isValid()) << "no row has the keyboard while none is open";
    for (const Step& step : single ? one : four) {
      SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
      press(step.key);
      EXPECT_EQ(model->current(), std::optional<std::int64_t>(step.open));
      ASSERT_TRUE(model->draft());
      EXPECT_EQ(model->draft()->id(), step.open);
      EXPECT_EQ(list->currentIndex().row(), step.row);
      EXPECT_EQ(selectedRow(list), step.row);
      EXPECT_EQ(accessibleFocusedRow(list), step.row);
      EXPECT_TRUE(list->hasFocus());
    }
    if (!single) screenshot_testing::saveScreenshot(*view, "manager/manager-keyboard-list");
  }
}

// A key that would leave unsaved edits asks first, as a click does; the keyboard stays on the open command until the
// answer lets the next one open.
TEST_F(ManagerKeyboardTest, AKeyAsksBeforeLeavingUnsavedEdits) {
  scriptLibrary();
  auto view = open();
  auto* list = focusList(*view);
  press(Qt::Key_Down);
  ASSERT_EQ(model->current(), std::optional<std::int64_t>(1));
  testing::typeText(find<QLineEdit>(*view, "manager.editor.title"), "x");
  list->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  EXPECT_TRUE(model->pending());
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_EQ(list->currentIndex().row(), 0);
  auto* prompt = dialog(*view);
  ASSERT_TRUE(prompt);
  QTest::mouseClick(prompt->findChild<QAbstractButton*>("manager.confirm.secondary"), Qt::LeftButton);
  settle();
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(2));
  EXPECT_EQ(list->currentIndex().row(), 1);
  EXPECT_EQ(selectedRow(list), 1);
}

// In selection mode the arrows move the keyboard from row to row without opening, and Space ticks its row.
TEST_F(ManagerKeyboardTest, SpaceTicksTheRowWithTheKeyboardInSelectionMode) {
  scriptLibrary();
  auto view = open();
  model->setIsSelecting(true);
  settle();
  auto* list = focusList(*view);
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}) press(key);
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1, 3}));
  EXPECT_FALSE(model->current());
  EXPECT_EQ(list->currentIndex().row(), 2);
  EXPECT_EQ(accessibleFocusedRow(list), 2);
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
  press(Qt::Key_Space);
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1}));
  screenshot_testing::saveScreenshot(*view, "manager/manager-keyboard-selecting");
}

// The list, 全部命令, 已停用, a category and the account line each show the ring while the keyboard is on them, and
// each sidebar entry is named by its title.
TEST_F(ManagerKeyboardTest, EveryStopShowsItsRingAndSaysItsName) {
  scriptLibrary();
  auto view = open();
  const std::vector<std::pair<const char*, const char*>> entries = {{"manager.nav.all", "全部命令"},
                                                                    {"manager.nav.disabled", "已停用"},
                                                                    {"manager.nav.category.0", "工作"},
                                                                    {"manager.nav.category.1", "工具"}};
  for (const auto& [identifier, title] : entries) {
    auto* entry = find<QWidget>(*view, identifier);
    ASSERT_TRUE(entry) << identifier;
    EXPECT_EQ(entry->accessibleName().toStdString(), title);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(entry);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), title);
  }
  auto* account = find<QWidget>(*view, "manager.account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->accessibleName().toStdString(), "lin@example.com，已同步 · 刚刚");

  for (const char* identifier :
       {"manager.nav.all", "manager.nav.disabled", "manager.nav.category.1", "manager.account"}) {
    SCOPED_TRACE(identifier);
    auto* stop = find<QWidget>(*view, identifier);
    EXPECT_NE(colorAt(*view, stop, QPoint(0, stop->height() / 2)), "#2f6bff");
    kit::giveKeyboardFocus(stop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop->hasFocus(); }));
    EXPECT_EQ(colorAt(*view, stop, QPoint(0, stop->height() / 2)), "#2f6bff");
    screenshot_testing::saveScreenshot(*stop->parentWidget(),
                                       std::string("manager/manager-keyboard-ring-") + identifier);
  }
  auto* list = focusList(*view);
  EXPECT_EQ(colorAt(*view, list->viewport(), QPoint(0, list->viewport()->height() / 2)), "#2f6bff")
      << "with no row open the ring goes round the list";
  press(Qt::Key_Down);
  const QRect row = list->visualRect(list->model()->index(0, 0));
  EXPECT_EQ(colorAt(*view, list->viewport(), QPoint(row.left(), row.center().y())), "#2f6bff");
  screenshot_testing::saveScreenshot(*view, "manager/manager-keyboard-list-ring");

  // Choosing an entry by Space rebuilds the sidebar; the new entry keeps the keyboard and its ring.
  kit::giveKeyboardFocus(find<QWidget>(*view, "manager.nav.disabled"));
  press(Qt::Key_Space);
  EXPECT_EQ(model->nav(), manager::ManagerNav::disabled());
  auto* disabled = find<QWidget>(*view, "manager.nav.disabled");
  EXPECT_EQ(QApplication::focusWidget(), disabled);
  EXPECT_EQ(colorAt(*view, disabled, QPoint(0, disabled->height() / 2)), "#2f6bff");
  screenshot_testing::saveScreenshot(*view, "manager/manager-keyboard-sidebar-ring");

  // ↓ and ↑ choose the next and the previous entry, and the keyboard goes along.
  const std::vector<std::pair<Qt::Key, manager::ManagerNav>> steps = {
      {Qt::Key_Down, manager::ManagerNav::category("工作")},
      {Qt::Key_Down, manager::ManagerNav::category("工具")},
      {Qt::Key_Down, manager::ManagerNav::category("工具")},
      {Qt::Key_Up, manager::ManagerNav::category("工作")},
      {Qt::Key_Up, manager::ManagerNav::disabled()},
      {Qt::Key_Up, manager::ManagerNav::all()},
      {Qt::Key_Up, manager::ManagerNav::all()}};
  for (const auto& [key, nav] : steps) {
    press(key);
    EXPECT_EQ(model->nav(), nav);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(kit::hasKeyboardFocus(QApplication::focusWidget()));
    EXPECT_TRUE(QApplication::focusWidget()->objectName().startsWith("manager.nav."));
  }
}

// Tab goes in reading order: the toolbar, the sidebar with the account line, then the list (and, with no command
// open, round to the search field).
TEST_F(ManagerKeyboardTest, TabReachesTheSidebarBeforeTheList) {
  scriptLibrary();
  auto view = open();
  kit::giveKeyboardFocus(find<QWidget>(*view, "manager.new"));
  std::vector<std::string> stops;
  for (int i = 0; i < 7; ++i) {
    press(Qt::Key_Tab);
    stops.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(stops,
            (std::vector<std::string>{"manager.nav.all", "manager.nav.disabled", "manager.nav.category.0",
                                      "manager.nav.category.1", "manager.account", "manager.list", "manager.search"}));
}

// After each batch of selection mode, started from the keyboard, the keyboard is still in the window.
TEST_F(ManagerKeyboardTest, TheKeyboardStaysInTheWindowAfterEachBatch) {
  struct Case {
    const char* action;
    std::function<void(ManagerKeyboardTest&, ManagerView&)> confirm;  // the dialog's answer, if one asks
  };
  const std::vector<Case> cases = {
      {"manager.select.disable", {}},
      {"manager.select.enable", {}},
      {"manager.select.category",
       [](ManagerKeyboardTest& test, ManagerView& view) {
         kit::FieldDialog* box = nullptr;
         for (auto* shown : view.findChildren<kit::FieldDialog*>())
           if (shown->isVisible()) box = shown;
         ASSERT_TRUE(box);
         ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
         QTest::keyClicks(QApplication::focusWidget(), "tools");
         test.press(Qt::Key_Return);
       }},
      {"manager.select.delete",
       [](ManagerKeyboardTest& test, ManagerView& view) {
         auto* box = test.dialog(view);
         ASSERT_TRUE(box);
         kit::giveKeyboardFocus(box->findChild<QPushButton*>("manager.confirm.primary"));
         test.press(Qt::Key_Space);
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.action);
    scriptLibrary();
    fake.replyData("commands.set_enabled", {{"count", 4}});
    fake.replyData("commands.set_category", {{"count", 4}});
    fake.replyData("commands.delete_many", {{"count", 4}});
    auto view = open();
    kit::giveKeyboardFocus(find<QWidget>(*view, "manager.select.toggle"));
    press(Qt::Key_Space);
    ASSERT_TRUE(model->isSelecting());
    kit::giveKeyboardFocus(find<QWidget>(*view, "manager.select.all"));
    press(Qt::Key_Space);
    ASSERT_EQ(model->selection().size(), 4u);
    kit::giveKeyboardFocus(find<QWidget>(*view, each.action));
    press(Qt::Key_Space);
    if (each.confirm) each.confirm(*this, *view);
    settle();
    EXPECT_FALSE(model->busy());
    backFromDialog(*view);
    EXPECT_TRUE(keyboardInWindow(*view)) << (QApplication::focusWidget()
                                                 ? QApplication::focusWidget()->objectName().toStdString()
                                                 : std::string("nowhere"));
    if (QApplication::focusWidget()) {
      EXPECT_TRUE(kit::hasKeyboardFocus(QApplication::focusWidget())) << "the keyboard's focus keeps its ring";
    }
    screenshot_testing::saveScreenshot(*view, std::string("manager/manager-keyboard-after-") + each.action);
  }
}

// Deleting the open command from the keyboard leaves the keyboard on the list.
TEST_F(ManagerKeyboardTest, DeletingTheOpenCommandLeavesTheKeyboardOnTheList) {
  scriptLibrary();
  fake.replyData("commands.delete_many", {{"count", 1}});
  auto view = open();
  auto* list = focusList(*view);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  ASSERT_EQ(model->current(), std::optional<std::int64_t>(2));
  kit::giveKeyboardFocus(find<QWidget>(*view, "manager.editor.delete"));
  press(Qt::Key_Space);
  auto* box = dialog(*view);
  ASSERT_TRUE(box);
  kit::giveKeyboardFocus(box->findChild<QPushButton*>("manager.confirm.primary"));
  press(Qt::Key_Space);
  settle();
  ASSERT_FALSE(model->current());
  EXPECT_EQ(view->focusWidget(), list);
  backFromDialog(*view);
  ASSERT_EQ(QApplication::focusWidget(), list);
  EXPECT_TRUE(kit::hasKeyboardFocus(list));
  // The next ↓ opens a command again.
  press(Qt::Key_Down);
  EXPECT_TRUE(model->current());
}

// Return on the list hands the keyboard to the open command's form, its alias selected for typing over.
TEST_F(ManagerKeyboardTest, ReturnOnTheListGoesIntoTheForm) {
  scriptLibrary();
  auto view = open();
  focusList(*view);
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  auto* alias = find<QLineEdit>(*view, "manager.editor.alias");
  EXPECT_EQ(QApplication::focusWidget(), alias);
  EXPECT_EQ(alias->selectedText().toStdString(), "gh");
}

}  // namespace
}  // namespace quorvel_app::manager_views
