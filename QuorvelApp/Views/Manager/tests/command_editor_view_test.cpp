#include "quorvel_app/manager_views/command_editor_view.hpp"

#include <map>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "support/view_fixture.hpp"
#include "type_text.hpp"

namespace quorvel_app::manager_views {
namespace {

using nlohmann::json;

class CommandEditorViewTest : public testing::ViewFixture {
 protected:
  // The editor pane over the command with that id, as the manager window sizes it.
  std::unique_ptr<CommandEditorView> open(std::int64_t id) {
    model = manager::ManagerModel::make(services());
    settle();
    model->select(id);
    settle();
    auto view = std::make_unique<CommandEditorView>(model);
    view->resize(400, 560);
    view->show();
    QApplication::processEvents();
    return view;
  }
  void scriptCommand(const json& row) {
    fake.replyData("commands.list", {{"commands", {row}}});
    fake.replyData("commands.get", row);
  }
  static kit::Confirmation* openDialog(QWidget& root) {
    for (auto* box : root.findChildren<kit::Confirmation*>())
      if (box->isVisible()) return box;
    return nullptr;
  }
  // The confirmation's safe choice is the default and has the focus; "删除" stays red. Space and Return cancel.
  void expectSafeDefaults(QWidget& root, const std::function<void()>& ask, const char* deleteCall) {
    ask();
    auto* box = openDialog(root);
    ASSERT_TRUE(box);
    auto* cancel = box->findChild<QPushButton*>("manager.confirm.cancel");
    auto* remove = box->findChild<QPushButton*>("manager.confirm.primary");
    ASSERT_TRUE(cancel && remove);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_EQ(box->focusWidget(), cancel);
    EXPECT_FALSE(remove->isDefault());
    EXPECT_TRUE(qobject_cast<kit::DangerButton*>(remove)) << "删除 is drawn as the kit's destructive button";
    screenshot_testing::saveScreenshot(*box, std::string("manager/delete-confirmation-") + deleteCall);
    QTest::keyClick(box->focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_FALSE(openDialog(root));
    ask();
    box = openDialog(root);
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_FALSE(openDialog(root));
    EXPECT_TRUE(fake.callsOf("commands.delete_many").empty());
    ask();
    box = openDialog(root);
    ASSERT_TRUE(box);
    QTest::mouseClick(box->findChild<QPushButton*>("manager.confirm.primary"), Qt::LeftButton);
    settle();
    EXPECT_EQ(fake.callsOf("commands.delete_many").size(), 1u);
  }

  std::shared_ptr<manager::ManagerModel> model;
};

// A hidden bar takes no room: with no error and no edit the form's first row stands at the top of the pane, and at
// the manager's default size a program's last rows show. The first edit shows the unsaved-edits bar above the
// rows, which make room for it, and undoing the edit takes it away again.
TEST_F(CommandEditorViewTest, HiddenBarsTakeNoRoom) {
  scriptLibrary();
  auto view = open(4);     // a program: every row of the form
  view->resize(400, 560);  // the pane of the window's default 1000 × 640, under the toolbar and above the action bar
  QApplication::processEvents();
  auto* unsaved = find<QWidget>(*view, "manager.editor.unsaved");
  ASSERT_FALSE(unsaved->isVisible());
  ASSERT_FALSE(find<QWidget>(*view, "manager.editor.error")->isVisible());
  auto top = [&](const char* field) {
    QApplication::processEvents();
    return find<QWidget>(*view, field)->mapTo(view.get(), QPoint(0, 0)).y();
  };
  // The type row's caption sits at the pane's padding (16), the type picker below it.
  const int before = top("manager.editor.type");
  EXPECT_LT(before, 16 + 30);
  screenshot_testing::saveScreenshot(*view, "manager/editor-no-bars");
  {
    // In the window at its default size the program's working directory shows whole above the action bar.
    ManagerView window(model, {});
    window.resize(1000, 640);
    window.show();
    QApplication::processEvents();
    auto* workingDir = find<QWidget>(window, "manager.editor.workingDir");
    auto* save = find<QWidget>(window, "manager.editor.save");
    EXPECT_LT(workingDir->mapTo(&window, QPoint(0, workingDir->height())).y(), save->mapTo(&window, QPoint(0, 0)).y());
    screenshot_testing::saveScreenshot(window, "manager/editor-no-bars-window");
  }
  auto* title = find<QLineEdit>(*view, "manager.editor.title");
  testing::typeText(title, "x");
  EXPECT_TRUE(unsaved->isVisible());
  EXPECT_EQ(top("manager.editor.type"), before + unsaved->height() + 12);
  screenshot_testing::saveScreenshot(*view, "manager/editor-unsaved-bar");
  QTest::keyClick(title, Qt::Key_Backspace);
  EXPECT_FALSE(unsaved->isVisible());
  EXPECT_EQ(top("manager.editor.type"), before);
}

// The colour a widget shows at the middle of its leading edge, where a kit control draws its outline.
QColor leadingEdge(QWidget& root, const QImage& picture, const char* identifier) {
  auto* widget = root.findChild<QWidget*>(identifier);
  EXPECT_TRUE(widget) << identifier;
  if (!widget) return {};
  const QPoint at = widget->mapTo(&root, QPoint(0, widget->height() / 2));
  return picture.pixelColor(at);
}

// Every control of the form is the kit's: the fields are outlined in the border colour and ringed in the focus
// colour while typing goes there, the type picker and the switch are outlined in the strong border colour, and
// all of them follow a change of look.
TEST_F(CommandEditorViewTest, TheFormIsDrawnByTheKit) {
  scriptLibrary();
  auto view = open(4);  // a disabled program: every row of the form, the switch off
  model->editDraft([](manager::CommandDraft& draft) { draft.appendArg(); });
  view->resize(400, 980);
  view->activateWindow();
  QApplication::setActiveWindow(view.get());
  QApplication::processEvents();
  // The window hands its first control the keyboard, ring and all; the outlines below are those without focus.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  auto picture = [&] { return view->grab().toImage(); };
  const char* fields[] = {"manager.editor.alias",   "manager.editor.extraAliases", "manager.editor.title",
                          "manager.editor.target",  "manager.editor.args.0",       "manager.editor.workingDir",
                          "manager.editor.category"};
  QImage light = picture();
  for (const char* field : fields) EXPECT_EQ(leadingEdge(*view, light, field).name().toStdString(), "#dde1e7") << field;
  EXPECT_EQ(leadingEdge(*view, light, "manager.editor.type").name().toStdString(), "#c3c9d2");
  EXPECT_EQ(leadingEdge(*view, light, "manager.editor.enabled").name().toStdString(), "#c3c9d2");
  EXPECT_TRUE(qobject_cast<kit::SymbolButton*>(find<QWidget>(*view, "manager.editor.args.0.remove")));
  screenshot_testing::saveScreenshot(*view, "manager/editor-whole-form");

  find<QWidget>(*view, "manager.editor.title")->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>(*view, "manager.editor.title")->hasFocus(); }));
  EXPECT_EQ(leadingEdge(*view, picture(), "manager.editor.title").name().toStdString(), "#2f6bff");

  kit::Theme::shared().setAppearance(kit::Appearance::dark);
  view->setPalette(kit::Theme::shared().palette());  // the window's own background, as the application gives it
  view->setAutoFillBackground(true);
  const QImage dark = picture();
  screenshot_testing::saveScreenshot(*view, "manager/editor-whole-form-dark");
  kit::Theme::shared().setAppearance(kit::Appearance::light);
  EXPECT_EQ(leadingEdge(*view, dark, "manager.editor.alias").name().toStdString(), "#343a46");
  EXPECT_EQ(leadingEdge(*view, dark, "manager.editor.title").name().toStdString(), "#7aa7ff");
  EXPECT_EQ(leadingEdge(*view, dark, "manager.editor.type").name().toStdString(), "#4a5262");
}

TEST_F(CommandEditorViewTest, AnApplicationShowsNoArgumentsUnlessItCarriesSome) {
  auto app = command(5, "sf", "app", "/Applications/Safari.app", "Safari");
  scriptCommand(app);
  auto view = open(5);
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.args")->isVisible());
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.args.refused")->isVisible());

  app["args"] = {"--private", "a b"};
  scriptCommand(app);
  view = open(5);
  auto* first = find<QLineEdit>(*view, "manager.editor.args.0");
  ASSERT_TRUE(first && first->isVisible());
  EXPECT_TRUE(first->isReadOnly());
  EXPECT_EQ(find<QLineEdit>(*view, "manager.editor.args.1")->text(), "a b");
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.args.0.remove")->isVisible());
  EXPECT_FALSE(find<QWidget>(*view, "manager.editor.args")->isVisible());  // "添加参数"
  auto* refused = find<QLabel>(*view, "manager.editor.args.refused");
  ASSERT_TRUE(refused->isVisible());
  EXPECT_EQ(refused->text(), "独立参数和环境变量需要使用“程序及参数”方式");
  screenshot_testing::saveScreenshot(*view, "manager/editor-app-with-arguments");

  // As a program, the same arguments are edited.
  model->editDraft([](manager::CommandDraft& draft) { draft.setKind(manager::CommandKind::program); });
  QApplication::processEvents();
  EXPECT_FALSE(find<QLineEdit>(*view, "manager.editor.args.0")->isReadOnly());
  EXPECT_FALSE(refused->isVisible());
  EXPECT_TRUE(find<QWidget>(*view, "manager.editor.args")->isVisible());
}

TEST_F(CommandEditorViewTest, DeletingTheCommandDefaultsToCancel) {
  scriptLibrary();
  auto view = open(2);
  expectSafeDefaults(
      *view,
      [&] {
        QTest::mouseClick(find<QAbstractButton>(*view, "manager.editor.delete"), Qt::LeftButton);
        QApplication::processEvents();
      },
      "one");
}

TEST_F(CommandEditorViewTest, DeletingTheSelectionDefaultsToCancel) {
  scriptLibrary();
  model = manager::ManagerModel::make(services());
  ManagerView view(model, [] { return std::optional<std::string>(); });
  view.resize(1000, 640);
  view.show();
  settle();
  QTest::mouseClick(find<QAbstractButton>(view, "manager.select.toggle"), Qt::LeftButton);
  auto* list = find<QListView>(view, "manager.list");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  QApplication::processEvents();
  expectSafeDefaults(
      view,
      [&] {
        QTest::mouseClick(find<QAbstractButton>(view, "manager.select.delete"), Qt::LeftButton);
        QApplication::processEvents();
      },
      "selection");
}

}  // namespace
}  // namespace quorvel_app::manager_views
