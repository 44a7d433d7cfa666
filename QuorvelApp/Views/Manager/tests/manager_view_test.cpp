/*
 * Drives a real ManagerView with mouse, key and drop events while a fake stands in for the engine,
 * then checks the widgets, the shared model and the requests that went out. A test normally
 * scripts its replies first, opens the view through the fixture, acts on widgets looked up by
 * object name, and calls settle() to let queued requests and replies run. Leaving settle() out is
 * deliberate in places: it freezes the moment when a request is still in flight, so busy and
 * loading states can be checked. Some tests also grab pixels from the painted widgets to check
 * colours against the theme.
 */
#include "quorvel_app/manager_views/manager_view.hpp"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/confirmation.hpp"
#include "quorvel_app/kit/field_dialog.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/token_text_field.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"

#include "manager_parts.hpp"
#include "support/view_fixture.hpp"
#include "type_text.hpp"

namespace quorvel_app::manager_views {
namespace {

using nlohmann::json;

// Keeps the model beside the view, so a test can act through the widgets and read the result from
// the model, or replace the model's callbacks after the view is open.
class ManagerViewTest : public testing::ViewFixture {
 protected:
  // Returns a view whose first load has already finished, because settle() runs before the return.
  // Replies for that load must therefore be scripted before this call;
  // TheWindowShowsBeforeTheListArrives builds its view by hand to see the state before it.
  std::unique_ptr<ManagerView> open() {
    model = manager::ManagerModel::make(services());
    // The callback reads importChoice when it is called, not when the view is built, so a test may
    // set the path after open().
    auto view = std::make_unique<ManagerView>(model, [this] { return importChoice; });
    view->resize(1000, 640);
    view->show();
    settle();
    return view;
  }
  // Takes a zero-based row, not a command id: in the scripted library row 0 holds id 1. It only
  // processes pending events and does not settle, so a save that is in flight stays in flight,
  // which PromptSaveWhileBusyKeepsThePendingAction depends on.
  void clickRow(ManagerView& view, int row) {
    auto* list = find<QListView>(view, "manager.list");
    auto rect = list->visualRect(list->model()->index(row, 0));
    // visualRect() is in viewport coordinates and item views take their mouse events there, so the
    // click goes to the viewport and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // Returns the first confirmation on screen, or null if there is none. Hidden ones are skipped,
  // since a closed dialog can remain a child of the view for a while.
  kit::Confirmation* dialog(ManagerView& view) {
    for (auto* box : view.findChildren<kit::Confirmation*>())
      if (box->isVisible()) return box;
    return nullptr;
  }
  std::shared_ptr<manager::ManagerModel> model;
  // What the view's import callback answers; it stays empty until a test sets a path.
  std::optional<std::string> importChoice;
};

TEST_F(ManagerViewTest, OpensOnTheLibraryAndSavesAnEditedRow) {
  scriptLibrary();
  fake.replyData("commands.save", {{"command", command(2, "dl", "path", "~/Downloads", "下载文件夹")}});
  auto view = open();
  auto* list = find<QListView>(*view, "manager.list");
  ASSERT_EQ(list->model()->rowCount(), 4);
  // The accessible text joins the id and the alias with a bar, so the first row, id 1 with alias
  // gh, reads "1|gh".
  EXPECT_EQ(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(), "1|gh");
  EXPECT_EQ(list->model()->index(3, 0).data(Qt::UserRole + 2).toString(), "manager.list.row.3");
  EXPECT_TRUE(find<QWidget>(*view, "manager.nav.category.1"));
  EXPECT_TRUE(find<QWidget>(*view, "manager.account")->isVisible());

  clickRow(*view, 1);
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(2));
  auto* save = find<QAbstractButton>(*view, "manager.editor.save");
  auto* discard = find<QAbstractButton>(*view, "manager.editor.discard");
  // Opening a row is not an edit: saving stays disabled and the unsaved mark hidden until
  // something is typed.
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.unsaved")->isVisible());
  // QTest::keyClicks turns characters into keys through Latin-1, which has no Chinese characters,
  // so this text goes through typeText.
  testing::typeText(find<QLineEdit>(*view, "manager.editor.title"), "文件夹");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(discard->isEnabled());
  EXPECT_TRUE(find<QWidget>(*view, "manager.editor.unsaved")->isVisible());
  screenshot_testing::saveScreenshot(*view, "manager/manager-editing");
  // The line above the editor's buttons is the thin border-coloured divider, not a heavy black frame.
  const QPoint saveTop = save->mapTo(view.get(), QPoint(save->width() / 2, 0));
  // The grab is indexed with widget coordinates, which match its pixels only at a device pixel
  // ratio of 1.
  const QImage picture = view->grab().toImage();
  bool dividerFound = false;
  // Walks upward from the button's own top row, along its horizontal centre, over at most 24 rows,
  // and stops at the divider. With the top at y 600 it looks at 600 down to 577; the max() keeps
  // it inside the picture.
  for (int y = saveTop.y(); y > std::max(0, saveTop.y() - 24) && !dividerFound; --y) {
    const QColor pixel = picture.pixelColor(saveTop.x(), y);
    // Checked before the divider test, so the divider has to pass too: #dde1e7 has a lightness of
    // (221 + 231) / 2 = 226.
    EXPECT_GT(pixel.lightness(), 150) << "nothing dark above the action bar at y " << y;
    dividerFound = pixel == QColor("#dde1e7");
  }
  EXPECT_TRUE(dividerFound);
  QTest::mouseClick(save, Qt::LeftButton);
  // The click only queues the save; the recorded call and the toast exist after the queue has run.
  settle();
  auto sent = fake.callsOf("commands.save").at(0).paramsJson()["command"];
  EXPECT_EQ(sent["id"], 2);
  // Only 文件夹 was typed, so the full title shows that typing added to the text already in the field
  // instead of replacing it.
  EXPECT_EQ(sent["title"], "下载文件夹");
  // The toast names the command by its alias, not by its title.
  EXPECT_EQ(model->toast().message(), "已保存“dl”");
  EXPECT_TRUE(find<QWidget>(*view, "manager.toast")->isVisible());
}

// A search repaints the counts of the sidebar's entries and keeps the entries themselves.
TEST_F(ManagerViewTest, SearchUpdatesTheSidebarCountsInPlace) {
  scriptLibrary();
  auto view = open();
  auto* all = find<NavEntry>(*view, "manager.nav.all");
  auto* work = find<NavEntry>(*view, "manager.nav.category.0");
  ASSERT_TRUE(all && work);
  EXPECT_EQ(all->count(), 4);
  EXPECT_EQ(work->count(), 1);
  // Scripted only after open() has loaded the four commands. Ids 2 and 3 match, so the total falls
  // from 4 to 2, and the work category falls from 1 to 0 because neither of them belongs to it.
  fake.replyData("commands.list", {{"ids", {2, 3}}});
  // setText() does not emit textEdited, so the filter is also given to the model directly.
  find<QLineEdit>(*view, "manager.search")->setText("d");
  model->setFilter("d");
  settle();
  // Comparing pointers shows that the entry was kept and not rebuilt; the counts read below go
  // through the pointers taken before the search.
  EXPECT_EQ(find<NavEntry>(*view, "manager.nav.all"), all);
  EXPECT_EQ(all->count(), 2);
  EXPECT_EQ(work->count(), 0);
  EXPECT_EQ(find<NavEntry>(*view, "manager.nav.disabled")->count(), 0);
  EXPECT_EQ(find<QListView>(*view, "manager.list")->model()->rowCount(), 2);
}

TEST_F(ManagerViewTest, UnsavedEditsAskBeforeAnotherRowOpens) {
  scriptLibrary();
  auto view = open();
  clickRow(*view, 0);
  // Makes the open command dirty, so the next click on a row is held as a pending action and
  // raises the prompt instead of switching at once.
  QTest::keyClicks(find<QLineEdit>(*view, "manager.editor.alias"), "x");
  clickRow(*view, 1);
  auto* prompt = dialog(*view);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->windowTitle(), "要保存对这条命令的修改吗？");
  screenshot_testing::saveScreenshot(*prompt, "manager/manager-unsaved-prompt");
  // The secondary answer lets the held switch go ahead without waiting for a save: current() is
  // already 2 after one round of events, and nothing is left pending.
  QTest::mouseClick(find<QAbstractButton>(*prompt, "manager.confirm.secondary"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(2));
  EXPECT_FALSE(model->pending());
}

// Saving from the prompt while another save is still running cannot start: the held action must survive the
// dialog closing, and the prompt comes back for it.
TEST_F(ManagerViewTest, PromptSaveWhileBusyKeepsThePendingAction) {
  scriptLibrary();
  fake.replyData("commands.save", {{"command", command(1, "ghx", "url", "https://github.com", "GitHub", "工作")}});
  auto view = open();
  clickRow(*view, 0);
  QTest::keyClicks(find<QLineEdit>(*view, "manager.editor.alias"), "x");
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.editor.save"), Qt::LeftButton);
  // Guards the premise of the test: without a settle() the first save is still running when the
  // prompt is answered.
  ASSERT_TRUE(model->busy());
  clickRow(*view, 1);
  auto* prompt = dialog(*view);
  ASSERT_TRUE(prompt);
  QTest::mouseClick(find<QAbstractButton>(*prompt, "manager.confirm.primary"), Qt::LeftButton);
  QApplication::processEvents();
  // Asserted, not just expected, because the next line dereferences the pending action.
  ASSERT_TRUE(model->pending());
  EXPECT_TRUE(std::holds_alternative<manager::PendingSelect>(*model->pending()));
  // A prompt must be visible again after the answer, or the user would have no way to decide about
  // the held row change.
  EXPECT_TRUE(dialog(*view));
  EXPECT_EQ(fake.callsOf("commands.save").size(), 0u);  // the first save is still queued
}

// The search field is the kit's toolbar field: as tall as the kit buttons beside it, on their centre line.
TEST_F(ManagerViewTest, TheSearchFieldIsTheKitsFieldInLineWithTheButtons) {
  auto view = open();
  auto* search = find<QLineEdit>(*view, "manager.search");
  // The lookup asks for a plain QLineEdit, so this cast is what proves that the kit's own field
  // class is in use.
  ASSERT_TRUE(qobject_cast<kit::ToolbarField*>(search));
  EXPECT_EQ(search->placeholderText(), "搜索别名、名称或目标");
  EXPECT_EQ(search->accessibleName(), "搜索别名、名称或目标");
  EXPECT_EQ(search->maximumWidth(), 280);
  auto* create = find<QWidget>(*view, "manager.new");
  EXPECT_EQ(search->height(), 28);
  EXPECT_EQ(create->height(), 28);
  // geometry() is relative to the parent, so the comparison is meaningful for widgets laid out in
  // the same toolbar.
  EXPECT_EQ(search->geometry().center().y(), create->geometry().center().y());
  screenshot_testing::saveScreenshot(*search->parentWidget(), "manager/manager-toolbar");
  // Focus is dropped first, so that finding it in the field afterwards can only be due to Ctrl+F.
  search->clearFocus();
  QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(search->hasFocus());
  QTest::keyClicks(search, "gh");
  // Typing reaches the model's filter synchronously; no settle() is needed before reading it.
  EXPECT_EQ(model->filter(), "gh");
}

// The category dialog is the kit's field dialog: Return saves what was typed for the selected commands, Escape
// and the cancel button send nothing.
TEST_F(ManagerViewTest, TheCategoryDialogSavesOnReturnAndCancelsOnEscape) {
  // One way of closing the dialog. The name labels failures through SCOPED_TRACE, and saves tells
  // whether one more request is expected afterwards.
  struct Case {
    const char* name;
    std::function<void(QWidget* field, QWidget* dialog)> answer;
    bool saves;
  };
  const std::vector<Case> cases = {
      {"return", [](QWidget* field, QWidget*) { QTest::keyClick(field, Qt::Key_Return); }, true},
      {"save button",
       [](QWidget*, QWidget* dialog) {
         QTest::mouseClick(find<QAbstractButton>(*dialog, "manager.select.category.save"), Qt::LeftButton);
       },
       true},
      {"escape", [](QWidget* field, QWidget*) { QTest::keyClick(field, Qt::Key_Escape); }, false},
      {"cancel button",
       [](QWidget*, QWidget* dialog) {
         QTest::mouseClick(find<QAbstractButton>(*dialog, "manager.confirm.cancel"), Qt::LeftButton);
       },
       false},
  };
  scriptLibrary();
  fake.replyData("commands.set_category", {{"count", 2}});
  auto view = open();
  // Two commands are selected once, before the loop, and the category button is then used again in
  // each round on that same selection mode.
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.select.toggle"), Qt::LeftButton);
  clickRow(*view, 0);
  clickRow(*view, 1);
  // Requests expected so far. Over the four cases it goes 1, 2, 2, 2, so a request sent by Escape
  // or the cancel button would show up as one too many.
  std::size_t sent = 0;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    QTest::mouseClick(find<QAbstractButton>(*view, "manager.select.category"), Qt::LeftButton);
    kit::FieldDialog* dialog = nullptr;
    // Dialogs from earlier rounds may still be children of the view under the same name, so the
    // visible one is taken.
    for (auto* shown : view->findChildren<kit::FieldDialog*>("manager.select.category.dialog"))
      if (shown->isVisible()) dialog = shown;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowTitle(), "设置分类");
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto* field = find<QLineEdit>(*dialog, "manager.select.category.input");
    ASSERT_TRUE(qobject_cast<kit::TextField*>(field));
    EXPECT_EQ(field->placeholderText(), "分类名称（留空表示无分类）");
    // Earlier rounds typed 工具, so an empty field also shows that a reopened dialog does not carry
    // the old text over.
    EXPECT_TRUE(field->text().isEmpty());
    auto* save = find<QPushButton>(*dialog, "manager.select.category.save");
    auto* cancel = find<QPushButton>(*dialog, "manager.confirm.cancel");
    ASSERT_TRUE(qobject_cast<kit::PrimaryButton*>(save));
    ASSERT_TRUE(qobject_cast<kit::SecondaryButton*>(cancel));
    EXPECT_EQ(save->text(), "保存");
    EXPECT_EQ(cancel->text(), "取消");
    EXPECT_TRUE(save->isDefault());
    // Focus arrives asynchronously once the window is exposed, and the Return and Escape cases
    // send their keys to this field.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    testing::typeText(field, "工具");
    // sent is 0 only in the first round, which saves, so the screenshot is taken once.
    if (sent == 0) screenshot_testing::saveScreenshot(*dialog, "manager/manager-category-dialog");
    // The dialog may be deleted while events run in settle(). The QPointer then becomes null,
    // where the raw pointer would dangle; being deleted and being hidden both count as closed.
    QPointer<QWidget> open(dialog);
    each.answer(field, dialog);
    settle();
    EXPECT_TRUE(!open || !open->isVisible());
    const auto calls = fake.callsOf("commands.set_category");
    // The size is asserted first because back() below needs at least one call.
    ASSERT_EQ(calls.size(), sent + (each.saves ? 1 : 0));
    if (each.saves) {
      EXPECT_EQ(calls.back().paramsJson()["category"], "工具");
      ++sent;
    }
  }
}

TEST_F(ManagerViewTest, SelectionModeAndABatch) {
  scriptLibrary();
  fake.replyData("commands.set_enabled", {{"count", 2}});
  auto view = open();
  auto* bar = find<QWidget>(*view, "manager.select.bar");
  EXPECT_FALSE(bar->isVisible());
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.select.toggle"), Qt::LeftButton);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(find<QAbstractButton>(*view, "manager.select.toggle")->text(), "完成");
  // Nothing is selected yet, so the batch action is off, while selecting everything is already
  // possible.
  EXPECT_FALSE(find<QAbstractButton>(*view, "manager.select.disable")->isEnabled());
  EXPECT_TRUE(find<QAbstractButton>(*view, "manager.select.all")->isEnabled());
  // Rows 0 and 2 hold ids 1 and 3, which is what the selection must contain.
  clickRow(*view, 0);
  clickRow(*view, 2);
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1, 3}));
  EXPECT_FALSE(model->current());  // rows toggle instead of opening
  screenshot_testing::saveScreenshot(*view, "manager/manager-selecting");
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.select.disable"), Qt::LeftButton);
  // Checked before settle(), while the batch is still running: the bar and the export button are
  // locked until the reply arrives.
  EXPECT_FALSE(bar->isEnabled());
  EXPECT_FALSE(find<QAbstractButton>(*view, "manager.export")->isEnabled());
  settle();
  // In a json literal a pair that starts with a string becomes an object member, while {1, 1}
  // stays an array. The items are therefore [[1,1],[3,1]], with the command's id first in each
  // pair.
  EXPECT_EQ(fake.callsOf("commands.set_enabled").at(0).paramsJson(),
            json({{"items", {{1, 1}, {3, 1}}}, {"enabled", false}}));
  EXPECT_EQ(model->toast().message(), "已停用 2 条命令");
  EXPECT_TRUE(bar->isEnabled());
}

TEST_F(ManagerViewTest, EmptyTextsFollowTheSearch) {
  // No library is scripted here, so the list is still empty once loading has ended.
  auto view = open();
  auto* empty = find<QLabel>(*view, "manager.list.empty");
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->text(), "还没有命令。在启动器里按 Ctrl+N 新建一条。");
  screenshot_testing::saveScreenshot(*view, "manager/manager-empty");
  QTest::keyClicks(find<QLineEdit>(*view, "manager.search"), "zz");
  EXPECT_EQ(model->filter(), "zz");
  // The list was empty before the search as well, so the changed text depends on the filter and
  // not on the number of rows.
  EXPECT_EQ(empty->text(), "没有匹配的命令");
}

TEST_F(ManagerViewTest, TheWindowShowsBeforeTheListArrives) {
  scriptLibrary();
  // open() would settle and bring the list in before it could be checked, so the view is built by
  // hand and only pending events are processed.
  model = manager::ManagerModel::make(services());
  ManagerView view(model, [] { return std::optional<std::string>(); });
  view.resize(1000, 640);
  view.show();
  QApplication::processEvents();
  // Loading: an empty list, and no claim that the library is empty.
  auto* list = find<QListView>(view, "manager.list");
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_FALSE(find<QLabel>(view, "manager.list.empty")->isVisible());
  // The same list widget fills in place once the queued replies run.
  settle();
  EXPECT_EQ(list->model()->rowCount(), 4);
  EXPECT_FALSE(find<QLabel>(view, "manager.list.empty")->isVisible());
}

TEST_F(ManagerViewTest, ImportReportsTheReviewFailure) {
  auto view = open();
  // An engaged optional means failure and carries the message to show; the empty optional returned
  // by the second stub means success.
  model->openImport = [](const std::string&) {
    return std::optional<EngineError>(EngineError{"invalid_argument", "不是 Quorvel 的导出文件", std::nullopt, {}});
  };
  importChoice = "/tmp/commands.json";
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.import"), Qt::LeftButton);
  EXPECT_EQ(model->error(), "不是 Quorvel 的导出文件");
  EXPECT_TRUE(find<QWidget>(*view, "manager.error")->isVisible());
  model->openImport = [](const std::string&) { return std::optional<EngineError>(); };
  // The chosen path is still set, so the second click runs the import again, and its success has
  // to clear the earlier error.
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.import"), Qt::LeftButton);
  EXPECT_FALSE(model->error());
}

TEST_F(ManagerViewTest, NewCommandThroughTheEditor) {
  scriptLibrary();
  fake.replyData("commands.save", {{"command", command(9, "tmp", "path", "/tmp")}});
  auto view = open();
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.new"), Qt::LeftButton);
  // Id 0 stands for a command that has not been saved, which is why there is nothing to delete
  // yet.
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(0));
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.delete")->isVisible());
  // Unlike an existing row, a new command can be saved before anything is typed.
  EXPECT_TRUE(find<QAbstractButton>(*view, "manager.editor.save")->isEnabled());
  QTest::keyClicks(find<QLineEdit>(*view, "manager.editor.alias"), "tmp");
  QTest::keyClicks(find<QLineEdit>(*view, "manager.editor.target"), "/tmp");
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.editor.save"), Qt::LeftButton);
  settle();
  auto sent = fake.callsOf("commands.save").at(0).paramsJson()["command"];
  EXPECT_EQ(sent["id"], 0);
  EXPECT_EQ(sent["alias"], "tmp");
  EXPECT_EQ(sent["target"], "/tmp");
  // The request went out with id 0 and the reply assigns 9, so the editor must follow the command
  // to its new id.
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(9));
}

// How far two colours are apart: the sum of the channels' differences.
int apart(const QColor& a, const QColor& b) {
  // Runs from 0 for equal colours to 765 between black and white, and ignores alpha. #dde1e7
  // against white gives 34 + 30 + 24 = 88.
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of `area` in `picture` closest to `color`, by how far it is apart.
int closest(const QImage& picture, const QRect& area, const QColor& color) {
  // The largest possible distance, so an empty area returns 765. The result is the distance, not
  // the pixel or its position.
  int best = 3 * 255;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
  // inclusive bounds. The area must lie within the picture.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) best = std::min(best, apart(picture.pixelColor(x, y), color));
  }
  return best;
}

// With the window open, the look changes twice; every time the selection bar takes surface2 and the sidebar's
// symbols the colour of their title (accent for the chosen entry, text for the others) of the new look.
TEST_F(ManagerViewTest, AChangeOfLookRepaintsTheSelectionBarAndTheSidebarSymbols) {
  scriptLibrary();
  auto view = open();
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.select.toggle"), Qt::LeftButton);
  auto& theme = kit::Theme::shared();
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // The theme is shared by the whole process, so light comes last: the divider check in the first
  // test compares with a fixed light colour.
  for (kit::Appearance look : {kit::Appearance::dark, kit::Appearance::light}) {
    const std::string name = look == kit::Appearance::dark ? "dark" : "light";
    theme.setAppearance(look);
    // Setting the appearance comes first, since applyTo() is what carries the theme to the
    // application; settle() then lets the open window repaint before it is grabbed.
    theme.applyTo(*app);
    settle();
    const QImage bar = find<QWidget>(*view, "manager.select.bar")->grab().toImage();
    // The pixel sits near the bar's corner, where its background shows. The tolerance of 6 is
    // summed over the channels, for example 2 in each.
    EXPECT_LE(apart(bar.pixelColor(2, 2), theme.color(kit::ColorName::surface2, look)), 6)
        << name << ": " << bar.pixelColor(2, 2).name().toStdString();
    // The symbol sits in the entry's leading square, s2 in from its edge.
    auto symbolArea = [](const QImage& entry) { return QRect(8, 0, entry.height(), entry.height()); };
    const QImage all = find<QWidget>(*view, "manager.nav.all")->grab().toImage();
    // Thin strokes are blended with the background at their edges, so it is enough that one pixel
    // in the square comes within 12 of the wanted colour.
    EXPECT_LE(closest(all, symbolArea(all), theme.color(kit::ColorName::accent, look)), 12) << name << ": 全部命令";
    const QImage disabled = find<QWidget>(*view, "manager.nav.disabled")->grab().toImage();
    EXPECT_LE(closest(disabled, symbolArea(disabled), theme.color(kit::ColorName::text, look)), 12)
        << name << ": 已停用";
    screenshot_testing::saveScreenshot(*view, "manager/manager-look-" + name);
  }
}

// 新建命令 hands the keyboard from the search field to the new command's alias; a new argument row leaves it where
// it is.
TEST_F(ManagerViewTest, ANewCommandTakesTheKeyboardInItsAlias) {
  scriptLibrary();
  fake.replyData("commands.draft_for_item", command(0, "", "program", ""));
  auto view = open();
  view->activateWindow();
  // A widget can hold the keyboard focus only in the active window, so the view is activated
  // before any focus is checked.
  QApplication::setActiveWindow(view.get());
  auto* search = find<QLineEdit>(*view, "manager.search");
  // Starting in the search field makes the later move to the alias visible as a change.
  search->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }));
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.new"), Qt::LeftButton);
  settle();
  auto* alias = find<QLineEdit>(*view, "manager.editor.alias");
  EXPECT_EQ(QApplication::focusWidget(), alias);
  auto* target = find<QLineEdit>(*view, "manager.editor.target");
  target->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(target->hasFocus());
  QTest::mouseClick(find<QAbstractButton>(*view, "manager.editor.args"), Qt::LeftButton);
  settle();
  // Confirms that the argument row was really added; otherwise unchanged focus would prove
  // nothing.
  ASSERT_NE(find<QWidget>(*view, "manager.editor.args.0"), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), target);
}

TEST_F(ManagerViewTest, DroppedFilesGoToTheReview) {
  auto view = open();
  std::vector<std::string> reviewed;
  // Records the paths handed over and reports success, so the test sees exactly what the drop
  // passed on.
  model->openReview = [&](const std::vector<std::string>& paths) {
    reviewed = paths;
    return std::optional<EngineError>();
  };
  // The drag and drop events keep only a pointer to this data, so it has to outlive both of them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &enter);
  auto* overlay = find<QWidget>(*view, "manager.dropOverlay");
  EXPECT_TRUE(overlay->isVisible());
  // The overlay counts the dragged URLs, two here, before anything is dropped.
  EXPECT_EQ(overlay->accessibleDescription(), "松开鼠标，添加 2 个项目");
  screenshot_testing::saveScreenshot(*view, "manager/manager-drop");
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &drop);
  EXPECT_FALSE(overlay->isVisible());
  // The URLs arrive as plain local paths, in the order in which they were dragged.
  EXPECT_EQ(reviewed, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b"}));

  QMimeData text;
  text.setText("plain");
  QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.get(), &textEnter);
  // Text without URLs is refused on entry, so the overlay hidden by the drop does not come back.
  EXPECT_FALSE(textEnter.isAccepted());
  EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
}  // namespace quorvel_app::manager_views
