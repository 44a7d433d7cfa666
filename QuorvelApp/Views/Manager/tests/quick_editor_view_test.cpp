#include "quorvel_app/manager_views/quick_editor_view.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "support/view_fixture.hpp"
#include "type_text.hpp"

namespace quorvel_app::manager_views {
namespace {

using nlohmann::json;

class QuickEditorViewTest : public testing::ViewFixture {
 protected:
  std::unique_ptr<QuickEditorView> open(const QuickEditorRequest& request) {
    auto model = manager::QuickEditorModel::make(services());
    model->load(request);
    auto view = std::make_unique<QuickEditorView>(
        model, [this](const std::string& alias) { saved.push_back(alias); }, [this] { ++cancelled; });
    view->resize(520, 360);
    view->show();
    QApplication::processEvents();
    return view;
  }
  // Opened as the window that has the keyboard.
  std::unique_ptr<QuickEditorView> openActive(const QuickEditorRequest& request) {
    auto view = open(request);
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    return view;
  }
  std::vector<std::string> saved;
  int cancelled = 0;
};

TEST_F(QuickEditorViewTest, TypeAndSaveThroughTheForm) {
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
  fake.replyData("commands.save", {{"command", command(8, "dl", "path", "~/Downloads")}});
  auto view = open(QuickEditorRequest::newCommand(""));
  QTest::keyClicks(find<QLineEdit>(*view, "quickEditor.alias"), " dl");
  testing::typeText(find<QLineEdit>(*view, "quickEditor.title"), "下载");
  QTest::keyClicks(find<QLineEdit>(*view, "quickEditor.target"), "~/Downloads");
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor");
  auto* save = find<QAbstractButton>(*view, "quickEditor.save");
  ASSERT_TRUE(save->isEnabled());
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_FALSE(save->isEnabled());  // while saving
  settle();
  auto sent = fake.callsOf("commands.save").at(0).paramsJson()["command"];
  EXPECT_EQ(sent["alias"], "dl");
  EXPECT_EQ(sent["title"], "下载");
  EXPECT_EQ(sent["target"], "~/Downloads");
  EXPECT_EQ(saved, std::vector<std::string>{"dl"});
}

TEST_F(QuickEditorViewTest, LoadErrorShowsOnlyTheBarAndCancel) {
  fake.replyError("commands.get", "not_found", "这条命令已不存在");
  auto view = open(QuickEditorRequest::edit(4));
  auto* error = find<QWidget>(*view, "quickEditor.error");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->accessibleDescription(), "这条命令已不存在");
  EXPECT_FALSE(find<QWidget>(*view, "quickEditor.alias")->isVisible());
  EXPECT_FALSE(find<QAbstractButton>(*view, "quickEditor.save")->isEnabled());
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.cancel"), Qt::LeftButton);
  EXPECT_EQ(cancelled, 1);
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-error");
}

TEST_F(QuickEditorViewTest, RowsFollowTheKind) {
  fake.replyData("commands.draft_for_item", command(0, "", "program", "/usr/bin/env"));
  auto view = open(QuickEditorRequest::newCommand(""));
  auto visible = [&](const char* id) { return find<QWidget>(*view, id)->isVisible(); };
  EXPECT_TRUE(visible("quickEditor.args"));
  EXPECT_TRUE(visible("quickEditor.pickTarget"));
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.type.terminal"), Qt::LeftButton);
  EXPECT_TRUE(visible("quickEditor.script"));
  EXPECT_TRUE(visible("quickEditor.terminal"));
  EXPECT_FALSE(visible("quickEditor.target"));
  EXPECT_FALSE(visible("quickEditor.args"));
  QTest::keyClicks(find<QPlainTextEdit>(*view, "quickEditor.script"), "ls -la");
  EXPECT_EQ(view->model().draft()->script(), "ls -la");
  EXPECT_EQ(view->model().draft()->terminalBundleId(), "com.apple.Terminal");
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-terminal");
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.type.url"), Qt::LeftButton);
  EXPECT_TRUE(visible("quickEditor.target"));
  EXPECT_FALSE(visible("quickEditor.pickTarget"));
  EXPECT_EQ(find<QLineEdit>(*view, "quickEditor.target")->placeholderText(), "https://");
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.type.open_with"), Qt::LeftButton);
  EXPECT_TRUE(visible("quickEditor.openWithApp"));
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.pickOpenWithApp"), Qt::LeftButton);
  apps->install("com.example.Editor", "/Applications/Editor.app");
  picker->choose("/Applications/Editor.app");
  EXPECT_EQ(find<QWidget>(*view, "quickEditor.openWithApp")->accessibleDescription(), "com.example.Editor");
}

// As the manager's editor, the quick editor opens with the keyboard in its first text field: what is typed at once
// becomes the alias of a new command; a command being edited opens there too.
TEST_F(QuickEditorViewTest, OpensWithTheKeyboardInTheAlias) {
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
  fake.replyData("commands.get", command(4, "dl", "path", "~/Downloads"));
  for (const auto& request : {QuickEditorRequest::newCommand(""), QuickEditorRequest::edit(4)}) {
    auto view = openActive(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus->objectName().toStdString(), "quickEditor.alias");
    if (request.kind != QuickEditorRequest::Kind::newCommand) continue;
    QTest::keyClicks(focus, "gh");
    EXPECT_EQ(view->model().draft()->alias, "gh");
  }
}

// The eight types are one Tab stop, the chosen one; the arrow keys choose the next or the previous type, from one
// line of the chooser to the other, and the keyboard goes along with the choice.
TEST_F(QuickEditorViewTest, TheTypeChooserIsOneTabStopWhoseArrowsChoose) {
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
  auto view = openActive(QuickEditorRequest::newCommand(""));
  auto* alias = find<QWidget>(*view, "quickEditor.alias");
  alias->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return alias->hasFocus(); }));
  std::vector<QString> stops;
  for (int i = 0; i < 20 && (stops.empty() || QApplication::focusWidget() != alias); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops.push_back(QApplication::focusWidget()->objectName());
  }
  EXPECT_EQ(std::count_if(stops.begin(), stops.end(),
                          [](const QString& stop) { return stop.startsWith("quickEditor.type."); }),
            1)
      << stops.size() << " Tab stops";
  QTest::keyClick(alias, Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget()->objectName().toStdString(), "quickEditor.type.path");

  const std::vector<std::pair<Qt::Key, std::string>> steps = {{Qt::Key_Right, "url"},
                                                              {Qt::Key_Right, "web_search"},
                                                              {Qt::Key_Right, "open_with"},
                                                              {Qt::Key_Left, "web_search"},
                                                              {Qt::Key_Left, "url"}};
  for (const auto& [key, kind] : steps) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(manager::rawValue(view->model().draft()->kind()), kind);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "quickEditor.type." + kind);
    EXPECT_TRUE(kit::hasKeyboardFocus(QApplication::focusWidget())) << kind << " shows no focus ring";
  }
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-type-focused");
}

// The script of a terminal command is the kit's multi-line field: outlined in the border colour, ringed in the
// focus colour while typing goes there, and following a change of look.
TEST_F(QuickEditorViewTest, TheScriptFieldIsTheKits) {
  fake.replyData("commands.draft_for_item", command(0, "", "terminal", ""));
  auto view = open(QuickEditorRequest::newCommand(""));
  view->activateWindow();
  QApplication::setActiveWindow(view.get());
  auto* script = find<QWidget>(*view, "quickEditor.script");
  ASSERT_TRUE(script && script->isVisible());
  auto edge = [&] {
    const QImage picture = view->grab().toImage();
    return picture.pixelColor(script->mapTo(view.get(), QPoint(0, script->height() / 2)));
  };
  script->clearFocus();
  EXPECT_EQ(edge().name().toStdString(), "#dde1e7");
  script->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return script->hasFocus(); }));
  EXPECT_EQ(edge().name().toStdString(), "#2f6bff");
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-script-focused");
  kit::Theme::shared().setAppearance(kit::Appearance::dark);
  view->setPalette(kit::Theme::shared().palette());  // the window's own background, as the application gives it
  view->setAutoFillBackground(true);
  const QColor dark = edge();
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-dark");
  kit::Theme::shared().setAppearance(kit::Appearance::light);
  EXPECT_EQ(dark.name().toStdString(), "#7aa7ff");
}

// The engine refuses an application command with arguments: the quick editor offers none for applications and
// shows those an application command carries anyway read-only, with the engine's reason.
TEST_F(QuickEditorViewTest, AnApplicationTakesNoArguments) {
  fake.replyData("commands.draft_for_item", command(0, "", "app", "/Applications/Safari.app"));
  auto view = open(QuickEditorRequest::newCommand(""));
  EXPECT_FALSE(find<QWidget>(*view, "quickEditor.args")->isVisible());
  EXPECT_FALSE(find<QWidget>(*view, "quickEditor.args.refused")->isVisible());

  auto carrying = command(6, "sf", "app", "/Applications/Safari.app");
  carrying["args"] = {"--private"};
  fake.replyData("commands.get", carrying);
  view = open(QuickEditorRequest::edit(6));
  auto* args = find<QLineEdit>(*view, "quickEditor.args");
  ASSERT_TRUE(args->isVisible());
  EXPECT_TRUE(args->isReadOnly());
  EXPECT_EQ(args->text(), "--private");
  auto* refused = find<QLabel>(*view, "quickEditor.args.refused");
  ASSERT_TRUE(refused->isVisible());
  EXPECT_EQ(refused->text(), "独立参数和环境变量需要使用“程序及参数”方式");
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-app-with-arguments");
  QTest::mouseClick(find<QAbstractButton>(*view, "quickEditor.type.program"), Qt::LeftButton);
  EXPECT_FALSE(args->isReadOnly());
  EXPECT_FALSE(refused->isVisible());
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The first paint of a window loads its fonts and glyphs, which may take long: the quick editor pays for it before
// its window maps, so that it never shows unpainted.
TEST_F(QuickEditorViewTest, PaintsItsFormBeforeItsWindowShows) {
  fake.replyData("commands.draft_for_item", command(0, "", "path", ""));
  auto model = manager::QuickEditorModel::make(services());
  model->load(QuickEditorRequest::newCommand(""));
  QuickEditorView view(model, {}, {});
  view.resize(520, 360);
  PaintCounter window, field;
  view.installEventFilter(&window);
  find<QLineEdit>(view, "quickEditor.alias")->installEventFilter(&field);
  view.show();  // no event processed yet: the window has only just been asked to map
  EXPECT_EQ(window.paints, 1);
  EXPECT_EQ(field.paints, 1);
}

// After Tab only the name is ringed: the alias under the mouse is outlined in the strong border colour, not in
// the ring's; the same after the window was minimised and shown again.
TEST_F(QuickEditorViewTest, TabLeavesOneRingAlsoUnderTheMouse) {
  fake.replyData("commands.get", command(4, "dl", "path", "~/Downloads"));
  auto view = openActive(QuickEditorRequest::edit(4));
  auto* alias = find<QWidget>(*view, "quickEditor.alias");
  auto* title = find<QWidget>(*view, "quickEditor.title");
  ASSERT_TRUE(QTest::qWaitFor([&] { return alias->hasFocus(); }));
  alias->setAttribute(Qt::WA_UnderMouse);  // the pointer rests on the alias
  QTest::keyClick(alias, Qt::Key_Tab);
  ASSERT_TRUE(title->hasFocus());
  auto edge = [&](QWidget* field) {
    const QImage picture = view->grab().toImage();
    return picture.pixelColor(field->mapTo(view.get(), QPoint(0, field->height() / 2))).name().toStdString();
  };
  EXPECT_EQ(edge(title), "#2f6bff");
  EXPECT_EQ(edge(alias), "#c3c9d2");
  screenshot_testing::saveScreenshot(*view, "manager/quick-editor-tab-one-ring");
  view->showMinimized();
  QApplication::processEvents();
  view->showNormal();
  view->activateWindow();
  QApplication::setActiveWindow(view.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }));
  EXPECT_EQ(edge(title), "#2f6bff");
  EXPECT_EQ(edge(alias), "#c3c9d2");
}

TEST_F(QuickEditorViewTest, NamesFromOutsideStayPlainText) {
  fake.replyData("commands.get", command(4, "<b>x</b>", "open_with", "/tmp/a"));
  auto view = open(QuickEditorRequest::edit(4));
  for (auto* label : view->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace quorvel_app::manager_views
