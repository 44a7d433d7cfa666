// The kit's contact sheet: every shared control in every state it has, in the light and the dark look, painted
// into one picture under the build tree. Each state that must read differently from the normal one is checked by
// its pixels.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "quorvel_app/kit/badge.hpp"
#include "quorvel_app/kit/busy_bar.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/choice_bar.hpp"
#include "quorvel_app/kit/confirmation.hpp"
#include "quorvel_app/kit/field_dialog.hpp"
#include "quorvel_app/kit/info_bar.hpp"
#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/list_row.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/panel_toast_view.hpp"
#include "quorvel_app/kit/pop_up_button.hpp"
#include "quorvel_app/kit/symbols.hpp"
#include "quorvel_app/kit/text_area.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/toggles.hpp"
#include "quorvel_app/kit/token_text_field.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app::kit {
namespace {

// A state's number appears in the failure messages of the last test, and its order is the key
// order of that test's picture map.
enum class State { normal, hover, pressed, focused, disabled, checked, current };
// Fixes the columns of the contact sheet and their headings. A state missing here would still be
// rendered and compared but get no column. The sheet's width follows from the count: 160 + 7 × 300
// = 2260.
const std::vector<std::pair<State, QString>> kStates = {{State::normal, "normal"},     {State::hover, "hover"},
                                                        {State::pressed, "pressed"},   {State::focused, "focused"},
                                                        {State::disabled, "disabled"}, {State::checked, "checked"},
                                                        {State::current, "current"}};

// A recipe for one control. `make` returns a new widget without a parent at each call, so each
// state is painted on a fresh one, and the caller has to give the widget an owner.
struct Control {
  QString name;
  std::function<QWidget*()> make;
  std::vector<State> states;  // besides normal
  // The part that takes the state (a choice bar's second segment); the control itself when not given.
  std::function<QWidget*(QWidget*)> target = [](QWidget* control) { return control; };
};

// One symbol at the body size, in text.
class SymbolCell : public QWidget {
 public:
  explicit SymbolCell(Symbol symbol) : symbol_(symbol) { setFixedSize(16, 16); }

 protected:
  // The colour is looked up while painting, so the cell takes the look in force when its picture
  // is grabbed.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawSymbol(painter, symbol_, QRectF(rect()), Theme::shared().color(ColorName::text));
  }

 private:
  Symbol symbol_;
};

// One clock that lives until the program ends. The toast's factory runs long after controls() has
// returned, so a clock local to controls() would be gone by then.
quorvel_app::testing::FakeClock& clock() {
  static quorvel_app::testing::FakeClock shared;
  return shared;
}

// Builds the list anew at each call, always in the same order; the contact sheet relies on that
// order to match names with rows. No widget exists until a `make` is called, so the recipes can be
// listed before the appearance is chosen.
std::vector<Control> controls() {
  const std::vector<State> button = {State::hover, State::pressed, State::focused, State::disabled};
  const std::vector<State> twoState = {State::hover, State::pressed, State::focused, State::disabled, State::checked};
  const std::vector<State> field = {State::hover, State::focused, State::disabled};
  // The cast is unchecked, so this target belongs only to entries whose `make` returns a ChoiceBar
  // with at least two segments.
  auto secondSegment = [](QWidget* control) -> QWidget* { return static_cast<ChoiceBar*>(control)->segment(1); };
  return {
      {"PrimaryButton", [] { return new PrimaryButton("保存"); }, button},
      {"SecondaryButton", [] { return new SecondaryButton("取消", Theme::shared().size("controlH")); }, button},
      {"DangerButton", [] { return new DangerButton("删除云端数据并注销账户"); }, button},
      {"LinkButton", [] { return new LinkButton("改名"); }, button},
      {"SymbolButton", [] { return new SymbolButton(Symbol::minusCircle, "删除这个参数"); }, button},
      {"PopUpButton",
       [] {
         auto* picker = new PopUpButton;
         for (const char* kind : {"应用", "文件或文件夹", "程序"}) picker->addItem(kind);
         return picker;
       },
       {State::hover, State::focused, State::disabled}},
      {"CheckBox", [] { return new CheckBox("添加“gh”"); }, twoState},
      {"CheckBox (no label)", [] { return new CheckBox; }, twoState},
      {"Toggle", [] { return new Toggle("操作提示"); }, twoState},
      {"ChoiceBar",
       [] {
         // Starts on "system", which leaves the target, segment 1, unselected. The checked state
         // then selects "light" and so differs from the normal picture.
         return new ChoiceBar("gallery", {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}}, "system");
       },
       {State::hover, State::focused, State::disabled, State::checked},
       secondSegment},
      {"ChoiceBar (selected)",
       [] {
         // Starts on "light", so here the target is the selected segment from the outset, and its
         // focus ring is drawn against the selected fill.
         return new ChoiceBar("gallery", {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}}, "light");
       },
       {State::focused, State::disabled},
       secondSegment},
      {"TextField", [] { return new TextField("搜索"); }, field},
      {"ToolbarField",
       [] {
         // The field is shown beside a button, as in a toolbar, so a difference in height would be
         // seen. The control is therefore the whole row, and the target function finds the field
         // in it to hover or focus.
         auto* row = new QWidget;
         auto* layout = new QHBoxLayout(row);
         layout->setContentsMargins(0, 0, 0, 0);
         // The stretch of 1 gives spare width to the field; the button keeps its own.
         layout->addWidget(new ToolbarField("搜索"), 1);
         layout->addWidget(new PrimaryButton("新建命令"));
         return row;
       },
       field, [](QWidget* row) -> QWidget* { return row->findChild<ToolbarField*>(); }},
      {"SecureField",
       [] {
         auto* secret = new SecureField("密码");
         secret->setText("secret");
         return secret;
       },
       field},
      {"TextArea",
       [] {
         auto* area = new TextArea;
         area->setPlainText("echo first line\necho second line");
         area->setFixedHeight(72);
         return area;
       },
       field},
      {"ListRow",
       [] {
         auto* row = new ListRow;
         auto* layout = new QHBoxLayout(row);
         layout->addWidget(new CheckBox);
         layout->addWidget(label("打开音乐", "body", FontWeight::semibold));
         layout->addStretch();
         layout->addWidget(new Badge("可添加", Tone::success));
         row->setBottomDivider(true);
         // Lets Tab reach the row itself, not only the check box inside it.
         row->setFocusPolicy(Qt::TabFocus);
         return row;
       },
       {State::hover, State::focused, State::current}},
      {"Badge",
       [] {
         auto* row = new QWidget;
         auto* layout = new QHBoxLayout(row);
         for (Tone tone : {Tone::info, Tone::success, Tone::warning, Tone::danger})
           layout->addWidget(new Badge("冲突", tone));
         layout->addWidget(new KeyCap("空格"));
         return row;
       },
       {}},
      {"InfoBar", [] { return new InfoBar(Tone::danger, "设置没有保存", "磁盘已满。", "重试", [] {}); }, {}},
      {"InfoBar (info)", [] { return new InfoBar(Tone::info, "有可用更新", "Quorvel 0.5.0 已发布。"); }, {}},
      {"ElidedLabel",
       [] {
         // The script has two lines but the label may show one, so the picture also covers the
         // shortened text.
         auto* text =
             elidedLabel("echo first line\necho second line", 1, "body", FontWeight::regular, ColorName::text2);
         text->setFixedWidth(220);
         return text;
       },
       {}},
      {"BusyBar",
       [] {
         auto* busy = new BusyBar;
         busy->setFixedSize(28, 8);
         return busy;
       },
       {}},
      {"Divider",
       [] {
         auto* line = new Divider;
         line->setFixedWidth(160);
         return line;
       },
       {}},
      {"Symbols",
       [] {
         auto* row = new QWidget;
         auto* layout = new QHBoxLayout(row);
         for (Symbol symbol : {Symbol::gearshape, Symbol::paintpalette, Symbol::squareGrid, Symbol::externalDrive,
                               Symbol::infoCircle, Symbol::person, Symbol::chevronUpDown, Symbol::minusCircle,
                               Symbol::listBullet, Symbol::pauseCircle, Symbol::folder}) {
           auto* cell = new SymbolCell(symbol);
           layout->addWidget(cell);
         }
         return row;
       },
       {}},
      {"Toast",
       [] {
         auto* toast = new PanelToastView(clock());
         toast->showText("已保存");
         toast->setFixedSize(toast->fittingSize());
         return toast;
       },
       {}},
  };
}

// Sets the states that can be set before the window is shown. Hover, pressed and focused are left
// to render(), because showing the window or clearing the focus would undo them.
void apply(State state, QWidget* control, QWidget* target) {
  // Null when the target isn't a button, as with the text fields; the checked case tests it before
  // use.
  auto* button = qobject_cast<QAbstractButton*>(target);
  switch (state) {
    case State::normal: break;
    case State::hover: break;    // set once the window is shown, which resets it
    case State::pressed: break;  // set once the window is shown: losing the focus releases a button
    case State::focused: break;  // needs a shown, active window
    // Disables the whole control, not the target: a choice bar greys all its segments and a
    // toolbar row its button too.
    case State::disabled: control->setEnabled(false); break;
    case State::checked:
      // A choice bar is checked through its selection, so the formerly selected segment is
      // released as well. "light" is segment 1, the target of the bar listed with this state.
      if (auto* bar = qobject_cast<ChoiceBar*>(control))
        bar->setSelection("light");
      else if (button)
        button->setChecked(true);
      break;
    // The cast is unchecked: only ListRow may list State::current.
    case State::current: static_cast<ListRow*>(control)->setCurrent(true); break;
  }
}

// Makes the control in `frame`, a window of the look's background with s2 around the control.
QWidget* makeInFrame(const Control& control, QWidget& frame) {
  frame.setAutoFillBackground(true);
  frame.setPalette(Theme::shared().palette());
  auto* layout = new QHBoxLayout(&frame);
  // The same s2 is subtracted again where the focus ring test works out a control's size from its
  // picture, so both places must use one margin.
  const int s2 = static_cast<int>(Theme::shared().space("s2"));
  layout->setContentsMargins(s2, s2, s2, s2);
  QWidget* widget = control.make();
  // Adding the widget to the layout makes it a child of the frame, which then deletes it.
  layout->addWidget(widget);
  return widget;
}

// Paints one control in one state in a window of its own. The order matters: apply what survives
// showing, show, clear focus and hover, then set the one state wanted. Otherwise a stray focus
// ring or pointer could make two pictures differ for the wrong reason.
QImage render(const Control& control, State state) {
  QWidget frame;
  QWidget* widget = makeInFrame(control, frame);
  QWidget* target = control.target(widget);
  apply(state, widget, target);
  frame.show();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
  // function that returns an image.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  // Showing the window hands the keyboard focus to its first control; only the focused state keeps it.
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  // Only the hovered state has the pointer over it, wherever the platform's pointer happens to be.
  for (QWidget* child : frame.findChildren<QWidget*>()) child->setAttribute(Qt::WA_UnderMouse, false);
  // Sets the attribute that style and paint code read as hover; no mouse event is sent and the
  // pointer doesn't move.
  if (state == State::hover) target->setAttribute(Qt::WA_UnderMouse, true);
  // Comes after the focus was cleared above, since losing the focus would release the button
  // again.
  if (state == State::pressed) {
    if (auto* button = qobject_cast<QAbstractButton*>(target)) button->setDown(true);
  }
  if (state == State::focused) {
    frame.activateWindow();
    QApplication::setActiveWindow(&frame);
    // The Tab reason makes this keyboard focus, the kind that shows a ring; focus given by a mouse
    // click may be drawn without one.
    target->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); })) << control.name.toStdString();
  }
  // One fixed pixel format for each picture, so comparisons depend on the colours and not on the
  // format the platform grabs in.
  return frame.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Shows the dialog, runs `shown` while it is on screen, and only then takes the picture, so
// whatever the callback types or focuses is in it. Without a callback the dialog is taken as it
// opened.
QImage dialogPicture(Confirmation& dialog, const std::function<void()>& shown = {}) {
  dialog.setWindowModality(Qt::NonModal);
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  if (shown) shown();
  EXPECT_GE(dialog.width(), 380);
  const QImage picture = dialog.grab().toImage();
  dialog.hide();
  return picture;
}

// As it opens, its safe button the default one, which has the keyboard and shows the focus ring.
QImage confirmationPicture() {
  Confirmation dialog("确认添加？", "部分现有命令会被覆盖。应用前会自动备份。");
  QPushButton* cancel = dialog.addButton("取消", Confirmation::Role::cancel);
  dialog.addButton("添加 3 条命令", Confirmation::Role::destructive);
  dialog.setDefaultButton(cancel);
  // Filled inside the callback, because dialogPicture() hides the dialog before it returns and the
  // button would no longer have the focus.
  QImage button;
  QImage picture = dialogPicture(dialog, [&] {
    // As a window manager hands a window the keys: the focus arrives with the window, not by a Tab.
    QApplication::setActiveWindow(nullptr);
    // Activating a window that is already active does nothing. With the active window cleared just
    // before, this call is a real activation and delivers the focus event under test.
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancel->hasFocus(); }));
    button = cancel->grab().toImage();
  });
  // The ring runs along the button's top edge, in focusRing.
  const QColor ring = Theme::shared().color(ColorName::focusRing);
  // Middle of the top row, clear of the rounded corners. The three channel differences may add up
  // to 24, for instance 8 in each, to allow for blending at the edge.
  const QColor edge = button.pixelColor(button.width() / 2, 0);
  EXPECT_LE(
      std::abs(edge.red() - ring.red()) + std::abs(edge.green() - ring.green()) + std::abs(edge.blue() - ring.blue()),
      24)
      << "the focused 取消 shows no ring: " << edge.name().toStdString();
  return picture;
}

// The pixels of `focused` that stand out from `normal`: more than a quarter of the full range apart in a channel.
int visiblyChangedPixels(const QImage& normal, const QImage& focused) {
  // Pictures of different sizes can't be compared pixel by pixel. The -1 is below any outline
  // length, so the callers' checks fail instead of passing by chance.
  if (normal.size() != focused.size()) return -1;
  constexpr int kVisible = 64;
  int changed = 0;
  for (int y = 0; y < normal.height(); ++y) {
    for (int x = 0; x < normal.width(); ++x) {
      const QColor a = normal.pixelColor(x, y);
      const QColor b = focused.pixelColor(x, y);
      // The largest single channel counts, not the sum. A shift of 40 in all three channels sums
      // to 120 yet stays at 40 here and isn't counted; 65 in one channel is, while exactly 64 is
      // not.
      const int apart =
          std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      changed += apart > kVisible ? 1 : 0;
    }
  }
  return changed;
}

// As it opens (the prompt in the focused field) and once typed into.
QImage fieldDialogPicture(const QString& typed) {
  FieldDialog dialog("设置分类", {}, "分类名称（留空表示无分类）");
  dialog.addButton("取消", Confirmation::Role::cancel);
  // addButton() returns the new button, which becomes the default at once.
  dialog.setDefaultButton(dialog.addButton("保存", Confirmation::Role::primary));
  return dialogPicture(dialog, [&] { dialog.field()->insert(typed); });
}

// The controls whose focus ring runs along a fill: the buttons, a choice bar's selected segment, and a check box
// and a switch while checked.
std::vector<Control> filledControls() {
  // Picks entries by their names in controls(), so renaming one there can silently drop it from
  // the ring test.
  std::vector<Control> filled;
  for (const Control& control : controls()) {
    // The suffix takes the primary, secondary, danger, link and symbol buttons; the pop-up button
    // ends the same way and is excluded by name.
    if (control.name.endsWith("Button") && control.name != "PopUpButton") filled.push_back(control);
    if (control.name == "ChoiceBar (selected)") filled.push_back(control);
    // Exact names, so "CheckBox (no label)" isn't taken a second time.
    if (control.name == "CheckBox" || control.name == "Toggle") {
      Control checked = control;
      checked.name += " (checked)";
      // The original factory is captured by value. `control` refers to an element of a temporary
      // list that is gone after the loop, while this lambda is called later.
      checked.make = [make = control.make] {
        QWidget* widget = make();
        static_cast<QAbstractButton*>(widget)->setChecked(true);
        return widget;
      };
      filled.push_back(checked);
    }
  }
  return filled;
}

// A focused control shows a ring that stands out from its fill, whatever the fill: at least half its outline.
TEST(Gallery, EveryFilledControlShowsItsFocusRingInBothLooks) {
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    // Set before rendering, because the frame's palette is read from the theme while each window
    // is built.
    Theme::shared().setAppearance(look);
    for (const Control& control : filledControls()) {
      const QImage normal = render(control, State::normal);
      const QImage focused = render(control, State::focused);
      // Half the ringed outline: a button's whole face; a check box's 16-point box; a switch's 36 by 20 track, less
      // what its knob covers.
      const int s2 = static_cast<int>(Theme::shared().space("s2"));
      // Width plus height is half of a rectangle's perimeter. Removing the margins leaves the
      // control: one of 60 by 28 must change at least 88 pixels, where a full ring one pixel wide
      // has about twice that.
      int outline = (normal.width() - 2 * s2) + (normal.height() - 2 * s2);
      if (control.name.startsWith("CheckBox")) outline = 16 + 16;
      if (control.name.startsWith("Toggle")) outline = 36;
      if (control.name.startsWith("ChoiceBar")) {
        // This bar is built only to measure its segment and never joins a window, so it needs an
        // owner of its own here.
        const std::unique_ptr<QWidget> bar(control.make());
        const QSize segment = control.target(bar.get())->sizeHint();
        // The ring runs around one segment, not the bar, so the bar's full width would demand too
        // many pixels.
        outline = segment.width() + segment.height();
      }
      EXPECT_GE(visiblyChangedPixels(normal, focused), outline)
          << control.name.toStdString() << (look == Appearance::dark ? " (dark)" : " (light)");
    }
  }
  // These tests have no fixture to restore the theme, and the next test starts from whatever is
  // left in it.
  Theme::shared().setAppearance(Appearance::light);
}

// A control alone in a window takes the keyboard as the window opens (Space presses it) and shows it as one
// reached by Tab does: a page's default button, a choice bar's selected segment.
TEST(Gallery, TheControlAWindowOpensWithShowsItsFocusRingInBothLooks) {
  // The state lists stay empty because this test doesn't use render(), which would clear the very
  // focus it is about.
  const std::vector<Control> openings = {
      {"PrimaryButton (default)",
       [] {
         auto* next = new PrimaryButton("下一步");
         next->setDefault(true);
         return next;
       },
       {}},
      {"ChoiceBar (selected)",
       [] {
         // "mouse" is the first value, so the selected segment and the target are both segment 0.
         return new ChoiceBar("gallery", {{"mouse", "鼠标所在屏幕"}, {"main", "主屏幕"}}, "mouse");
       },
       {},
       [](QWidget* bar) -> QWidget* { return static_cast<ChoiceBar*>(bar)->segment(0); }},
  };
  std::vector<QImage> pictures;
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    Theme::shared().setAppearance(look);
    for (const Control& control : openings) {
      const std::string what = control.name.toStdString() + (look == Appearance::dark ? " (dark)" : " (light)");
      // Opens a fresh window for each picture and goes the same way both times; only at the end is
      // the focus kept or cleared. The two pictures should then differ by the ring alone.
      auto picture = [&](bool keepTheFocus) {
        QWidget frame;
        QWidget* target = control.target(makeInFrame(control, frame));
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        // The test never calls setFocus(): the window itself has to hand the focus to the control,
        // as it does when a page opens.
        EXPECT_TRUE(QTest::qWaitFor([&] { return target->hasFocus(); })) << what << ": the window gave it no focus";
        if (keepTheFocus)
          EXPECT_TRUE(hasKeyboardFocus(target)) << what;
        else
          target->clearFocus();
        for (QWidget* child : frame.findChildren<QWidget*>()) child->setAttribute(Qt::WA_UnderMouse, false);
        // The size hint is returned with the picture because the widget dies with the frame at the
        // end of this lambda.
        return std::pair(frame.grab().toImage().convertToFormat(QImage::Format_ARGB32), target->sizeHint());
      };
      const auto [normal, size] = picture(false);
      const QImage focused = picture(true).first;
      // Half the target's outline again, width plus height, this time straight from its size hint.
      EXPECT_GE(visiblyChangedPixels(normal, focused), size.width() + size.height()) << what << " shows no ring";
      pictures.push_back(focused);
    }
  }
  Theme::shared().setAppearance(Appearance::light);
  // The focused pictures go side by side, light ones first: their widths add up and the tallest
  // sets the height.
  int width = 0;
  int height = 0;
  for (const QImage& picture : pictures) {
    width += picture.width();
    height = std::max(height, picture.height());
  }
  QImage sheet(width, height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and shorter pictures leave part of the sheet uncovered.
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int x = 0;
  for (const QImage& picture : pictures) {
    painter.drawImage(x, 0, picture);
    x += picture.width();
  }
  // Painting has to end before the image is handed on to be saved.
  painter.end();
  EXPECT_FALSE(screenshot_testing::saveScreenshot(sheet, "kit/gallery-window-opened-focus").empty());
}

// Works in two passes. The first renders each control in its states and both looks, and checks
// that each state differs from normal. The second measures the pictures and lays them out on one
// sheet. Failed checks don't stop it, so the sheet is still saved for looking at.
TEST(Gallery, EveryControlInEveryStateInBothLooks) {
  const int cellWidth = 300;
  const int nameWidth = 160;
  // Nested as look, then control, then state column; the second pass walks it in the same order.
  std::vector<std::pair<Appearance, std::vector<std::vector<QImage>>>> sheets;
  std::vector<std::vector<QImage>> dialogs;  // per look
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    Theme::shared().setAppearance(look);
    std::vector<std::vector<QImage>> rows;
    for (const Control& control : controls()) {
      std::map<State, QImage> pictures;
      pictures[State::normal] = render(control, State::normal);
      for (State state : control.states) pictures[state] = render(control, state);
      const std::string what = control.name.toStdString() + (look == Appearance::dark ? " (dark)" : " (light)");
      for (State state : control.states) {
        // Any differing pixel is enough here; how clearly a focus ring shows is measured in the
        // tests above.
        EXPECT_NE(pictures[state], pictures[State::normal])
            << what << ": state " << static_cast<int>(state) << " looks like the normal one";
      }
      std::vector<QImage> row;
      // A state the control doesn't have becomes a null image, so later pictures keep their
      // column. A list row with hover, focused and current still gets seven cells.
      for (const auto& [state, name] : kStates) row.push_back(pictures.count(state) ? pictures[state] : QImage());
      rows.push_back(std::move(row));
    }
    const QImage opened = fieldDialogPicture({});
    const QImage typed = fieldDialogPicture("工作");
    EXPECT_NE(opened, typed) << "the typed text shows in place of the prompt";
    dialogs.push_back({confirmationPicture(), opened, typed});
    sheets.emplace_back(look, std::move(rows));
  }
  // From here on the theme is light again, so the layout below passes `look` explicitly for each
  // row's colours.
  Theme::shared().setAppearance(Appearance::light);

  // One picture: per look a header row of state names, then one row per control.
  int height = 0;
  // One flat list over both looks. The drawing pass reads it back through rowIndex, so both passes
  // must visit the rows in the same order.
  std::vector<int> rowHeights;
  for (const auto& [look, rows] : sheets) {
    height += 28;
    for (const auto& row : rows) {
      int tallest = 0;
      // A null image has height 0 and so never affects the row.
      for (const QImage& cell : row) tallest = std::max(tallest, cell.height());
      rowHeights.push_back(tallest);
      height += tallest;
    }
  }
  int dialogHeight = 0;
  for (const auto& row : dialogs) {
    int tallest = 0;
    for (const QImage& dialog : row) tallest = std::max(tallest, dialog.height());
    // 16 is the gap below each row of dialogs; the drawing loop adds the same amount.
    dialogHeight += tallest + 16;
  }
  // The extra 28 is the heading above the dialogs. The height must equal what the drawing below
  // adds to y, or the last row is cut off.
  QImage sheet(nameWidth + cellWidth * static_cast<int>(kStates.size()), height + dialogHeight + 28,
               QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.setFont(Theme::shared().font("caption", FontWeight::semibold));
  int y = 0;
  std::size_t rowIndex = 0;
  // A second call to controls(), used for names only: names[r] belongs to rows[r] because the list
  // has the same order each time.
  const auto names = controls();
  for (const auto& [look, rows] : sheets) {
    painter.fillRect(QRect(0, y, sheet.width(), 28), QColor("#cccccc"));
    painter.setPen(Qt::black);
    painter.drawText(QRect(4, y, nameWidth, 28), Qt::AlignVCenter, look == Appearance::dark ? "dark" : "light");
    for (std::size_t s = 0; s < kStates.size(); ++s) {
      // Column s begins at 160 + 300 × s, so "hover", the second, starts at 460, with its text 4
      // further in.
      painter.drawText(QRect(nameWidth + static_cast<int>(s) * cellWidth + 4, y, cellWidth, 28), Qt::AlignVCenter,
                       kStates[s].second);
    }
    y += 28;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The index runs on across looks, unlike r, which starts again at 0 for the dark rows.
      const int rowHeight = rowHeights[rowIndex++];
      painter.fillRect(QRect(0, y, sheet.width(), rowHeight), Theme::shared().color(ColorName::bg, look));
      painter.setPen(Theme::shared().color(ColorName::text, look));
      painter.drawText(QRect(4, y, nameWidth, rowHeight), Qt::AlignVCenter, names[r].name);
      for (std::size_t s = 0; s < rows[r].size(); ++s) {
        // Cells are drawn unscaled from the top left; null ones are skipped and leave the row's
        // background.
        if (!rows[r][s].isNull()) painter.drawImage(nameWidth + static_cast<int>(s) * cellWidth, y, rows[r][s]);
      }
      y += rowHeight;
    }
  }
  painter.setPen(Qt::black);
  painter.drawText(QRect(4, y, sheet.width(), 28), Qt::AlignVCenter, "Confirmation, FieldDialog (opened, typed)");
  y += 28;
  for (const auto& row : dialogs) {
    int x = 0;
    int tallest = 0;
    for (const QImage& dialog : row) {
      painter.drawImage(x, y, dialog);
      // Dialogs have their own widths, so they are placed one after another with a gap of 16
      // instead of in the state columns.
      x += dialog.width() + 16;
      tallest = std::max(tallest, dialog.height());
    }
    y += tallest + 16;
  }
  painter.end();
  // The returned path must not be empty, which is how a sheet that wasn't saved fails the test.
  EXPECT_FALSE(screenshot_testing::saveScreenshot(sheet, "kit/gallery").empty());
}

}  // namespace
}  // namespace quorvel_app::kit
