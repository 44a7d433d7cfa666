/*
 * Builds the kit's controls alone or in a bare window and checks sizes, colours, focus and signals
 * against the values expected of the theme. The usual path is to construct a control, size it,
 * drive it through QTest or a setter, then read a property or a pixel of a painted picture. The
 * theme is shared by the whole process, so a test that changes its appearance or accent must put
 * it back. Tests that type or tab show a window first and wait for it, because focus arrives only
 * then. The last test saves a sheet of controls as a screenshot in each look.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "quorvel_app/kit/badge.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/choice_bar.hpp"
#include "quorvel_app/kit/field_dialog.hpp"
#include "quorvel_app/kit/info_bar.hpp"
#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/panel_toast_view.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/token_label_view.hpp"
#include "quorvel_app/kit/token_text_field.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "support/sheet.hpp"

namespace quorvel_app::kit {
namespace {

// Fixture for tests that read or change the shared theme. It holds a reference, not a copy, so a
// change made through it reaches the controls too.
class Controls : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so a test that stops halfway in the dark look can't hand
  // it to the next. It restores the appearance only; a system accent has to be cleared by the test
  // that sets it.
  void TearDown() override { Theme::shared().setAppearance(Appearance::light); }
  Theme& theme = Theme::shared();
};

// Raw names are matched exactly, case included: "Info" gives no tone. A name without a tone still
// has a text colour, so textColorForTone("neutral") falls back to text3 instead of failing.
TEST(Tones, MapExactlyTheFourRawValues) {
  EXPECT_EQ(toneFromRaw("warning"), Tone::warning);
  EXPECT_EQ(toneFromRaw("neutral"), std::nullopt);
  EXPECT_EQ(toneFromRaw("Info"), std::nullopt);
  EXPECT_EQ(foreground(Tone::warning), ColorName::warningFg);
  EXPECT_EQ(background(Tone::warning), ColorName::warningBg);
  EXPECT_EQ(textColorForTone("danger"), ColorName::dangerFg);
  EXPECT_EQ(textColorForTone("neutral"), ColorName::text3);
}

// Only "system" looks at the palette, through its window colour: #202020 counts as dark and
// #f0f0f0 as light. The two explicit names win even over a palette of the opposite lightness,
// which the last two lines check.
TEST(Appearance, SystemFollowsThePaletteLightness) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor("#202020"));
  QPalette light;
  light.setColor(QPalette::Window, QColor("#f0f0f0"));
  EXPECT_EQ(appearanceFor("system", dark), Appearance::dark);
  EXPECT_EQ(appearanceFor("system", light), Appearance::light);
  EXPECT_EQ(appearanceFor("light", dark), Appearance::light);
  EXPECT_EQ(appearanceFor("dark", light), Appearance::dark);
}

// The selected row is a translucent accent whose strength depends on the look: alpha 36 of 255 is
// about 14 % in light, 51 is exactly 20 % in dark.
TEST_F(Controls, ThemeColoursComeFromTheTokens) {
  EXPECT_EQ(theme.color(ColorName::accentSolid, Appearance::light), QColor("#2f6bff"));
  EXPECT_EQ(theme.color(ColorName::accentSolid, Appearance::dark), QColor("#3d74ff"));
  EXPECT_EQ(theme.color(ColorName::rowSelected, Appearance::light).alpha(), 36);
  // A system accent replaces accent and the colours derived from it, such as rowSelected, but
  // leaves accentSolid alone, so solid fills keep their token colour.
  theme.setSystemAccent(QColor("#aa3366"));
  EXPECT_EQ(theme.color(ColorName::accent, Appearance::light), QColor("#aa3366"));
  EXPECT_EQ(theme.color(ColorName::rowSelected, Appearance::dark), QColor(0xaa, 0x33, 0x66, 51));
  EXPECT_EQ(theme.color(ColorName::accentSolid, Appearance::light), QColor("#2f6bff"));
  // The fixture doesn't undo this setting, so without the reset #aa3366 would stay in the shared
  // theme for the tests that follow.
  theme.setSystemAccent(std::nullopt);
  EXPECT_EQ(theme.fontFamily(), "Noto Sans CJK SC");
  EXPECT_EQ(theme.font("caption").pixelSize(), 12);
}

TEST_F(Controls, ButtonsTakeTheirSizesAndColoursFromTheTokens) {
  PrimaryButton primary("保存");
  SecondaryButton secondary("取消", 0);
  DangerButton danger("删除");
  EXPECT_EQ(primary.sizeHint().height(), 28);
  EXPECT_EQ(danger.sizeHint().height(), 28);
  EXPECT_EQ(secondary.sizeHint().height(), QFontMetrics(secondary.font()).height()) << "height 0: as tall as its label";
  // The width is the text's advance rounded up, plus 24 in all. A text 27.3 wide gives 28 + 24 =
  // 52; rounding down would leave the label a fraction too narrow.
  EXPECT_EQ(primary.sizeHint().width(),
            static_cast<int>(std::ceil(QFontMetricsF(primary.font()).horizontalAdvance("保存"))) + 24);
  EXPECT_EQ(primary.fill(), ColorName::accentSolid);
  EXPECT_EQ(secondary.border(), ColorName::borderStrong);
  EXPECT_EQ(danger.fill(), ColorName::dangerSolid);

  // An unshown widget gets no size from a layout, so it is given its hint before painting. The
  // pixel at x = 4, half way down, then lies in the padding left of the text and shows the bare
  // fill.
  primary.resize(primary.sizeHint());
  const QImage up = testing::paint(primary);
  EXPECT_EQ(up.pixelColor(4, primary.height() / 2), QColor("#2f6bff"));
  // setDown only changes the look: no click is emitted, and the button stays down until the second
  // picture is taken.
  primary.setDown(true);
  const QImage down = testing::paint(primary);
  EXPECT_NE(down.pixelColor(4, primary.height() / 2), QColor("#2f6bff")) << "the fill at opacity 0.8";
  // Row 0 is the outline. Comparing it between both pictures shows that pressing fades the fill
  // alone.
  EXPECT_EQ(down.pixelColor(primary.width() / 2, 0), up.pixelColor(primary.width() / 2, 0)) << "outline stays opaque";
}

// A button appears only when both its title and its action are given; either one alone leaves
// button() null. An empty message hides its label.
TEST_F(Controls, InfoBarShowsOnlyWhatItIsGiven) {
  InfoBar titleOnly(Tone::warning, "注意", "");
  // The bar itself is never shown, so isVisible() would be false for any of its children.
  // isHidden() tells whether the label was hidden explicitly.
  EXPECT_TRUE(titleOnly.messageLabel()->isHidden());
  EXPECT_EQ(titleOnly.button(), nullptr);
  InfoBar titleWithoutAction(Tone::info, "提示", "说明", QString("重试"));
  EXPECT_EQ(titleWithoutAction.button(), nullptr);
  InfoBar actionWithoutTitle(Tone::info, "提示", "说明", QString(), [] {});
  EXPECT_EQ(actionWithoutTitle.button(), nullptr);
  // Declared before the bar whose action captures it by reference, so it outlives that bar.
  int runs = 0;
  InfoBar full(Tone::danger, "失败", "<b>文件</b>", QString("重试"), [&] { ++runs; });
  ASSERT_NE(full.button(), nullptr);
  // The message contains markup on purpose. Plain text format makes the tags appear as typed,
  // where automatic detection would turn them into bold text.
  EXPECT_EQ(full.messageLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(full.titleLabel()->palette().color(QPalette::WindowText), QColor("#c4321f"));
  QTest::mouseClick(full.button(), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  titleOnly.resize(300, titleOnly.sizeHint().height());
  // Two pixels below the top edge, in the middle, no text is drawn, so the pixel is the tone's
  // background.
  EXPECT_EQ(testing::paint(titleOnly).pixelColor(150, 2), QColor("#fff4dc"));
}

// The colour furthest from the picture's corner: the ink of a label drawn on a plain background.
QColor ink(const QImage& picture) {
  // The corner has to be free of text for this to work. A picture of one single colour returns
  // that colour, since no pixel beats a distance of 0.
  const QColor background = picture.pixelColor(0, 0);
  QColor furthest = background;
  int distance = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      // The distance is the sum of the three channel differences, 0 to 765; alpha is left out.
      // Smoothed glyph edges are mixtures of ink and background, so the furthest pixel is the one
      // the ink covers best.
      const int d = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                    std::abs(pixel.blue() - background.blue());
      if (d > distance) distance = d, furthest = pixel;
    }
  }
  return furthest;
}

// Smoothing may keep even the best covered pixel from the exact ink, hence a tolerance. It can't
// confuse the looks tested below: #c4321f and #ff8a80 are 59 + 88 + 97 = 244 apart, far above 40.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
}

// An appearance set on the button overrides the theme's, which stays light throughout. Setting
// nullopt makes the button follow the theme again.
TEST_F(Controls, LinkButtonDrawsInTheLookItIsGiven) {
  LinkButton close("关闭", ColorName::dangerFg);
  close.resize(close.sizeHint());
  EXPECT_TRUE(near(ink(testing::paint(close)), QColor("#c4321f"))) << "the windows' look, light";
  close.setAppearance(Appearance::dark);
  EXPECT_TRUE(near(ink(testing::paint(close)), QColor("#ff8a80"))) << ink(testing::paint(close)).name().toStdString();
  close.setAppearance(std::nullopt);
  EXPECT_TRUE(near(ink(testing::paint(close)), QColor("#c4321f")));
}

TEST_F(Controls, AToolbarFieldIsAsTallAsTheButtonsBesideIt) {
  ToolbarField field("搜索");
  // Equal minimum and maximum fix the height, so a taller row in a layout can't stretch the field
  // away from its neighbours.
  EXPECT_EQ(field.minimumHeight(), 28);
  EXPECT_EQ(field.maximumHeight(), 28);
  EXPECT_EQ(PrimaryButton("新建").sizeHint().height(), 28);
  EXPECT_EQ(field.placeholderText(), "搜索");
}

// A field dialog has its field between the message and the buttons, gives it the keyboard, and still answers
// Return with the default button and Escape with the cancel button.
TEST_F(Controls, FieldDialogTypesIntoItsFieldAndAnswersReturnAndEscape) {
  // One row per key, with the dialog result and button it must lead to. Return and Enter are
  // distinct Qt keys, the second on the keypad, so both are tried.
  struct Case {
    Qt::Key key;
    int result;
    bool saved;
  };
  for (const Case& each : {Case{Qt::Key_Return, QDialog::Accepted, true}, Case{Qt::Key_Enter, QDialog::Accepted, true},
                           Case{Qt::Key_Escape, QDialog::Rejected, false}}) {
    // Adds the key to any failure message, which otherwise wouldn't say which round of the loop
    // failed.
    SCOPED_TRACE(each.key);
    FieldDialog dialog("设置分类", "用于所选的命令。", "分类名称");
    QPushButton* cancel = dialog.addButton("取消", Confirmation::Role::cancel, "gallery.cancel");
    QPushButton* save = dialog.addButton("保存", Confirmation::Role::primary, "gallery.save");
    dialog.setDefaultButton(save);
    // The dialog is opened with show() instead of exec(), so no nested event loop holds the test
    // up and it can send the keys itself.
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TextField* field = dialog.field();
    EXPECT_EQ(field->placeholderText(), "分类名称");
    // Being exposed doesn't yet mean having the focus, which comes with a later event; checking at
    // once could fail by timing alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    const QLabel* message = nullptr;
    for (auto* text : dialog.findChildren<QLabel*>())
      if (text->text() == "用于所选的命令。") message = text;
    ASSERT_TRUE(message);
    // geometry() is relative to the parent, so these comparisons mean something only while the
    // message, field and buttons have the same parent.
    EXPECT_GT(field->geometry().top(), message->geometry().bottom());
    EXPECT_LT(field->geometry().bottom(), save->geometry().top());
    EXPECT_EQ(field->geometry().left(), 20);
    EXPECT_EQ(field->geometry().right(), save->geometry().right());
    QTest::keyClicks(field, "work");
    EXPECT_EQ(field->text(), "work");
    // The key goes to the field, not the dialog, so this also shows that the field lets Return,
    // Enter and Escape through to the dialog's buttons.
    QTest::keyClick(field, each.key);
    EXPECT_EQ(dialog.clickedButton(), each.saved ? static_cast<QAbstractButton*>(save) : cancel);
    EXPECT_EQ(dialog.result(), each.result);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(Controls, BadgeAndKeyCapPadTheirText) {
  Badge badge("新", Tone::success);
  KeyCap cap("⌘K");
  const QSize text = QFontMetrics(badge.font()).size(0, "新");
  EXPECT_EQ(badge.sizeHint().height(), static_cast<int>(std::ceil(QFontMetricsF(badge.font()).height())) + 4);
  // A lower bound rather than an equality: the text is measured here in whole pixels, which may
  // round differently from the badge's own measure.
  EXPECT_GE(badge.sizeHint().width(), text.width() + 16);
  EXPECT_EQ(badge.font().pixelSize(), 11);
  EXPECT_EQ(cap.font().pixelSize(), 12);
}

// Each segment's object name is the bar's name, a dot and the value, and the accessible
// description repeats the selected value. Clicking the segment already selected emits nothing, so
// listeners hear only real changes.
TEST_F(Controls, ChoiceBarNamesItsSegmentsAndWritesOnlyNewValues) {
  ChoiceBar bar("settings.appearance", {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}}, "system");
  QSignalSpy spy(&bar, &ChoiceBar::selectionChanged);
  ASSERT_EQ(bar.count(), 3);
  EXPECT_EQ(bar.objectName(), "settings.appearance");
  EXPECT_EQ(bar.segment(1)->objectName(), "settings.appearance.light");
  EXPECT_EQ(bar.accessibleDescription(), "system");
  EXPECT_GE(bar.segment(0)->sizeHint().height(), 28);
  // Weight marks the selection: segment 0 starts semibold and is back to normal once segment 2 is
  // clicked.
  EXPECT_EQ(bar.segment(0)->font().weight(), QFont::DemiBold);
  QTest::mouseClick(bar.segment(0), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseClick(bar.segment(2), Qt::LeftButton);
  // An ASSERT, because the next line reads the first recorded signal and there must be one.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), "dark");
  EXPECT_EQ(bar.selection(), "dark");
  EXPECT_EQ(bar.accessibleDescription(), "dark");
  EXPECT_EQ(bar.segment(0)->font().weight(), QFont::Normal);
}

// A choice bar is one Tab stop, its selected segment; the arrow keys choose the segment beside it, stop at the ends,
// and take the keyboard along, ring and all.
TEST_F(Controls, AChoiceBarIsOneTabStopWhoseArrowsChoose) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* before = new PrimaryButton("之前");
  // The selection starts in the middle, so Tab landing on segment(1) proves that the selected
  // segment is the stop, not merely the first one.
  auto* bar = new ChoiceBar("appearance", {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}}, "light");
  auto* after = new PrimaryButton("之后");
  for (QWidget* widget : {static_cast<QWidget*>(before), static_cast<QWidget*>(bar), static_cast<QWidget*>(after)})
    layout->addWidget(widget);
  window.show();
  window.activateWindow();
  // Qt gives focus only to widgets of the active window, and a test platform may have no window
  // manager to activate one.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  before->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }));
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), bar->segment(1));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after) << "one Tab stop for the whole bar";
  QTest::keyClick(after, Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), bar->segment(1));

  // Created after the tabbing, so the counts below cover the arrow keys alone.
  QSignalSpy spy(bar, &ChoiceBar::selectionChanged);
  struct Step {
    Qt::Key key;
    QString selection;
    int segment;
    int emitted;  // so far
  };
  // From "light", Right selects "dark" and emits once; a second Right is at the end and changes
  // nothing. Two Lefts reach "system" with counts 2 and 3, a third is ignored, and Down acts like
  // Right, back to "light" with count 4.
  const std::vector<Step> steps = {{Qt::Key_Right, "dark", 2, 1},  {Qt::Key_Right, "dark", 2, 1},
                                   {Qt::Key_Left, "light", 1, 2},  {Qt::Key_Left, "system", 0, 3},
                                   {Qt::Key_Left, "system", 0, 3}, {Qt::Key_Down, "light", 1, 4}};
  for (const Step& step : steps) {
    // Each key goes to whatever has the focus, so a step that failed to move the focus along would
    // also upset the steps after it.
    QTest::keyClick(QApplication::focusWidget(), step.key);
    EXPECT_EQ(bar->selection(), step.selection);
    EXPECT_EQ(QApplication::focusWidget(), bar->segment(step.segment)) << step.selection.toStdString();
    EXPECT_TRUE(hasKeyboardFocus(bar->segment(step.segment))) << step.selection.toStdString();
    EXPECT_EQ(spy.count(), step.emitted);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
}

TEST_F(Controls, TextFieldFocusesFromItsPaddingAndOutlinesFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new TextField("搜索", &window);
  auto* other = new QLineEdit(&window);
  layout->addWidget(field);
  layout->addWidget(other);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_GE(field->height(), 36);
  EXPECT_EQ(field->placeholderText(), "搜索");
  EXPECT_EQ(field->accessibleName(), "搜索");
  // Moves the focus away first, so the next picture shows the resting outline to compare with the
  // focused one.
  other->setFocus();
  EXPECT_EQ(testing::paint(*field).pixelColor(field->width() / 2, 0), QColor("#dde1e7"));
  // x = 2 lies in the padding beside the text area. The click must still focus the field, so that
  // its whole frame works as a target.
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
  EXPECT_TRUE(field->hasFocus());
  const QImage focused = testing::paint(*field);
  EXPECT_EQ(focused.pixelColor(field->width() / 2, 0), QColor("#2f6bff"));
  EXPECT_EQ(focused.pixelColor(field->width() / 2, 1), QColor("#2f6bff")) << "2 points wide";
  QSignalSpy submitted(field, &QLineEdit::returnPressed);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(submitted.count(), 1);
}

TEST(Texts, AScriptOfSeveralLinesShowsItsFirstLineAndAnEllipsis) {
  EXPECT_EQ(firstLine("echo one\necho two"), QString::fromUtf8("echo one…"));
  EXPECT_EQ(firstLine("echo one"), "echo one");
  ElidedLabel label("echo one\necho two", 1);
  // 400 pixels are ample for this text, so the ellipsis can only come from the dropped second
  // line, not from lack of width.
  label.resize(400, 20);
  EXPECT_EQ(label.shownText(), QString::fromUtf8("echo one…"));
}

TEST_F(Controls, SettingsListRowSizesItsContent) {
  auto* label = new QLabel("显示托盘图标");
  SettingsListRow row(label);
  // The row sets the minimum height on the widget it is given: 32 plus margins of 4 above and
  // below make a row of at least 40.
  EXPECT_EQ(label->minimumHeight(), 32);
  EXPECT_EQ(row.layout()->contentsMargins(), QMargins(0, 4, 0, 4));
}

TEST_F(Controls, TokenLabelViewsDrawTheirStyle) {
  TokenLabelView shortcut(TokenLabelView::Style::rowShortcut);
  TokenLabelView badge(TokenLabelView::Style::accentBadge);
  TokenLabelView hint(TokenLabelView::Style::actionHint);
  for (auto* view : {&shortcut, &badge, &hint}) {
    view->setText("⌘1");
    // The preferred width depends on text and font: the advance rounded up, plus 16. It is
    // therefore read after setText().
    EXPECT_EQ(view->preferredWidth(),
              static_cast<int>(std::ceil(QFontMetricsF(view->label()->font()).horizontalAdvance("⌘1"))) + 16);
    view->resize(view->preferredWidth(), 20);
  }
  EXPECT_EQ(badge.label()->palette().color(QPalette::WindowText), QColor("#2f6bff"));
  EXPECT_EQ(hint.label()->palette().color(QPalette::WindowText), QColor("#4a5463"));
  EXPECT_EQ(shortcut.label()->palette().color(QPalette::WindowText), QColor("#6f7887"));
  EXPECT_EQ(badge.label()->font().pixelSize(), 11);
  EXPECT_EQ(testing::paint(badge).pixelColor(badge.width() / 2, 1), QColor("#e8efff"));
  EXPECT_EQ(testing::paint(shortcut).pixelColor(1, 1), shortcut.palette().color(QPalette::Window)) << "no frame at all";
  EXPECT_GT(testing::paint(hint).pixelColor(hint.width() / 2, 0).alpha(), 0);
  EXPECT_EQ(badge.label()->textFormat(), Qt::PlainText);
}

TEST_F(Controls, ExistingControlsFollowAnAppearanceChange) {
  // Both controls exist before the switch to dark. Their labels must take the new colours by
  // themselves, since a theme change doesn't rebuild open windows.
  InfoBar bar(Tone::info, "提示", "说明");
  TokenLabelView hint(TokenLabelView::Style::actionHint);
  theme.setAppearance(Appearance::dark);
  EXPECT_EQ(bar.titleLabel()->palette().color(QPalette::WindowText), QColor("#79b8ff"));
  EXPECT_EQ(hint.label()->palette().color(QPalette::WindowText), QColor("#b4bcc9"));
}

// A sheet of every control, for a reviewer's eyes.
std::unique_ptr<QWidget> makeSheet(quorvel_app::testing::FakeClock& clock) {
  auto sheet = std::make_unique<QWidget>();
  const auto& theme = Theme::shared();
  sheet->setAutoFillBackground(true);
  // Taken once, from the look in force now, so the caller sets the appearance before building a
  // sheet.
  QPalette palette = theme.palette();
  sheet->setPalette(palette);
  auto* layout = new QVBoxLayout(sheet.get());
  const int s3 = static_cast<int>(theme.space("s3"));
  layout->setContentsMargins(s3, s3, s3, s3);
  layout->setSpacing(s3);
  layout->addWidget(new InfoBar(Tone::info, "有可用更新", "Quorvel 0.5.0 已发布。", QString("查看"), [] {}));
  layout->addWidget(new InfoBar(Tone::success, "导入完成", "已添加 12 条命令。"));
  layout->addWidget(new InfoBar(Tone::warning, "命令重复", ""));
  layout->addWidget(new InfoBar(Tone::danger, "无法读取文件", "文件已损坏或格式不受支持。", QString("重试"), [] {}));
  auto* badges = new QHBoxLayout;
  for (Tone tone : {Tone::info, Tone::success, Tone::warning, Tone::danger}) {
    // The raw value's length is passed along with its data, so the conversion doesn't depend on a
    // terminating zero.
    badges->addWidget(new Badge(QString::fromUtf8(rawValue(tone).data(), int(rawValue(tone).size())) + " 标记", tone));
  }
  badges->addWidget(new KeyCap("⌘"));
  badges->addWidget(new KeyCap("空格"));
  badges->addStretch();
  layout->addLayout(badges);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new PrimaryButton("保存"));
  buttons->addWidget(new SecondaryButton("取消", theme.size("controlH")));
  buttons->addWidget(new DangerButton("删除"));
  buttons->addWidget(
      new ChoiceBar("appearance", {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}}, "light"));
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(new TextField("搜索命令或别名"));
  layout->addWidget(new SettingsListRow(new QLabel("开机时启动 Quorvel")));
  auto* labels = new QHBoxLayout;
  for (auto style :
       {TokenLabelView::Style::rowShortcut, TokenLabelView::Style::accentBadge, TokenLabelView::Style::actionHint}) {
    auto* view = new TokenLabelView(style);
    view->setText(style == TokenLabelView::Style::accentBadge ? "yy" : "⌘↩ 打开");
    // Fixed only after setText(), because the preferred width follows the text. The toast below is
    // sized after its text for the same reason.
    view->setFixedSize(view->preferredWidth(), 22);
    labels->addWidget(view);
  }
  auto* toast = new PanelToastView(clock);
  toast->showText("命令已保存");
  toast->setFixedSize(toast->fittingSize());
  labels->addWidget(toast);
  labels->addStretch();
  layout->addLayout(labels);
  sheet->resize(560, sheet->sizeHint().height());
  return sheet;
}

TEST_F(Controls, SheetScreenshotsInBothLooks) {
  // Declared outside the loop, so it outlives each sheet whose toast was built with it.
  quorvel_app::testing::FakeClock clock;
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    theme.setAppearance(look);
    auto sheet = makeSheet(clock);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    const auto file = screenshot_testing::saveScreenshot(
        *sheet, look == Appearance::light ? "kit/controls-light" : "kit/controls-dark");
    EXPECT_TRUE(std::filesystem::exists(file));
    // The pixel at (2, 2) lies in the sheet's margin, where no control paints, so it must be the
    // look's plain background.
    EXPECT_EQ(testing::paint(*sheet).pixelColor(2, 2), theme.color(ColorName::bg));
  }
}

}  // namespace
}  // namespace quorvel_app::kit
