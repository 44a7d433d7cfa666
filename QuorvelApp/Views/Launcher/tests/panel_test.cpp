// The real widgets under the controller: typing into the field changes the list, keys reach the controller,
// files dropped on the panel go to the review, and screenshots of the panel with results.
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher/testing/fake_ports.hpp"
#include "quorvel_app/launcher_views/qt_launcher_surface.hpp"
#include "quorvel_app/launcher_views/qt_ports.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "support/panel_fixture.hpp"

namespace quorvel_app::launcher_views {
namespace {

using nlohmann::json;
using namespace quorvel_app::launcher::testing;

// QPixmap's cacheKey changes when its contents change, so an equal key after hide and show proves
// the same pixmap was reused, and a different one after the switch to dark proves it was made
// again.
TEST_F(PanelTest, TheSearchIconIsMadeOnceAndRetintedOnlyForANewAppearance) {
  controller->show(false);
  const qint64 first = surface->searchIcon()->pixmap().cacheKey();
  ASSERT_FALSE(surface->searchIcon()->pixmap().isNull());
  controller->hide(false);
  controller->show(false);
  EXPECT_EQ(surface->searchIcon()->pixmap().cacheKey(), first);
  settings->value.appearance = Appearance::dark;
  controller->applyAppearance();
  EXPECT_NE(surface->searchIcon()->pixmap().cacheKey(), first);
  settings->value.appearance = Appearance::light;
  controller->applyAppearance();
}

// The design's font sizes are in the same logical pixels as its row heights and widths.
TEST_F(PanelTest, FontSizesAreLogicalPixelsLikeEveryOtherSize) {
  const LauncherStyle& s = surface->style();
  EXPECT_EQ(QFontInfo(s.searchFont).pixelSize(), 26);
  EXPECT_EQ(QFontInfo(s.titleFont).pixelSize(), 16);
  // 12.5 pixels cannot be an integer pixel size, so this font is checked through its point size:
  // pixels = points * dpi / 72. At 96 dpi, 9.375 points give 12.5.
  EXPECT_NEAR(s.subtitleFont.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0, 12.5, 0.01);
}

TEST_F(PanelTest, TypingIntoTheFieldSearchesAndShowsTheRows) {
  controller->show(false);
  // Replaces the five rows the fixture answers by default. It has to be set before the key,
  // because the search runs while the key is being handled.
  engine.setSearchReply("[]");
  typeText("x");
  EXPECT_EQ(surface->list()->resultModel()->rowCount(), 0);
  EXPECT_EQ(surface->panel()->height(), 56);
  engine.setSearchReply(kResults.dump());
  // typeText appends to what the field holds, so the query becomes "xsa", not "sa".
  typeText("sa");
  EXPECT_EQ(surface->searchField()->text(), "xsa");
  EXPECT_EQ(engine.lastSearch()->first, "xsa");
  EXPECT_EQ(surface->list()->resultModel()->rowCount(), 5);
  // Five rows of 54 have four gaps of 4 between them: 56 + 1 + 270 + 16 + 8 = 351. With no rows
  // the panel is just the 56 of the search field, without the 1 and the 8.
  EXPECT_EQ(surface->panel()->height(), 56 + 1 + 5 * 54 + 4 * 4 + 8);
  EXPECT_EQ(surface->panel()->width(), 680);
  EXPECT_TRUE(surface->list()->actionHint()->isVisible());
  // The accessible description carries the index of the selected row as text, so the first row is
  // "0" and one Down makes it "1".
  EXPECT_EQ(surface->list()->selectionStatus()->accessibleDescription(), "0");
  key(surface->searchField(), Qt::Key_Down);
  EXPECT_EQ(surface->list()->selectionStatus()->accessibleDescription(), "1");
  // Row 2 is the third result. Its description joins key and title with "|", and the tags in the
  // title come through as literal characters.
  EXPECT_EQ(surface->list()->resultModel()->index(2).data(Qt::AccessibleDescriptionRole).toString(),
            "cmd:4|搜索 <b>网页</b>");
}

TEST_F(PanelTest, ReturnLaunchesAndHidesTheRealPanel) {
  controller->show(false);
  typeText("sa");
  ASSERT_TRUE(surface->panel()->isVisible());
  // No arrow key comes first: the first result is already selected after a search, so Return
  // launches that one.
  key(surface->searchField(), Qt::Key_Return);
  ASSERT_EQ(engine.callsOf("launch").size(), 1u);
  EXPECT_EQ(engine.callsOf("launch")[0].paramsJson()["key"], "app:com.apple.Safari");
  EXPECT_FALSE(surface->panel()->isVisible());
}

TEST_F(PanelTest, TabIsTakenBeforeFocusTraversalAndOpensTheArgumentBar) {
  controller->show(false);
  typeText("sa");
  // Two Downs move from row 0 to row 2, "cmd:4", the only result in kResults with accepts_args
  // true and so the one for which Tab has arguments to ask for.
  key(surface->searchField(), Qt::Key_Down);
  key(surface->searchField(), Qt::Key_Down);
  // QWidget uses Tab to move the focus before keyPressEvent is called, so the field has to catch
  // it earlier. Otherwise the focus would move on and the argument bar would stay closed.
  key(surface->searchField(), Qt::Key_Tab);
  // Stops the test before a null bar is dereferenced.
  ASSERT_TRUE(surface->argumentBar());
  EXPECT_TRUE(surface->argumentBar()->isVisible());
  EXPECT_FALSE(surface->searchField()->isVisible());
  EXPECT_EQ(surface->argumentBar()->capsule()->text(), "搜索 <b>网页</b>");
  EXPECT_EQ(surface->argumentBar()->field()->objectName(), "launcher.args");
  screenshot("launcher-arguments");
  // Escape in the argument field steps back to the search field; it does not close the whole
  // panel.
  key(surface->argumentBar()->field(), Qt::Key_Escape);
  EXPECT_FALSE(surface->argumentBar()->isVisible());
  EXPECT_TRUE(surface->searchField()->isVisible());
}

TEST_F(PanelTest, CtrlKeysReachTheController) {
  controller->show(false);
  typeText("sa");
  key(surface->searchField(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_FALSE(surface->panel()->isVisible());
  // The window goes through the router to the fake factory, which records its route instead of
  // building a real settings window.
  ASSERT_EQ(factory->built.size(), 1u);
  EXPECT_EQ(factory->built[0]->route, AppWindow::settings);
}

TEST_F(PanelTest, DroppedFilesAreCountedAndSentToTheReview) {
  controller->show(false);
  engine.replyData("review.open", {{"session", 1}});
  QMimeData files;
  // Two of the three URLs are local files. The web address is left out of both the overlay's count
  // and the paths sent on, and the space in "b dir" must survive the trip through a URL.
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b dir"), QUrl("https://example.com")});
  // The event only points at the mime data, so files must outlive both the enter and the drop.
  // sendEvent delivers at once, which makes stack objects enough.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface->content(), &enter);
  // Qt sends a drop only to a widget that accepted the drag's enter, so this acceptance is what
  // makes the drop possible outside the test.
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(surface->content()->overlay()->isVisible());
  EXPECT_EQ(surface->content()->overlay()->label()->text(), "松开鼠标，添加 2 个项目");
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface->content(), &drop);
  EXPECT_FALSE(surface->content()->overlay()->isVisible());
  ASSERT_EQ(engine.callsOf("review.open").size(), 1u);
  EXPECT_EQ(engine.callsOf("review.open")[0].paramsJson()["paths"], json({"/tmp/a.txt", "/tmp/b dir"}));
  // A drop that starts a review also hides the panel, as a launch does.
  EXPECT_FALSE(surface->panel()->isVisible());
}

TEST_F(PanelTest, TextDragsAreRefused) {
  controller->show(false);
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface->content(), &enter);
  // An enter that is not accepted tells Qt that nothing can be dropped here, and the overlay must
  // not promise otherwise.
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(surface->content()->overlay()->isVisible());
}

TEST_F(PanelTest, InfoBarShowsOutsideTextPlainAndCloses) {
  controller->show(false);
  typeText("sa");
  controller->showInfo("无法打开“<b>X</b>.app”");
  ASSERT_TRUE(surface->infoBar());
  EXPECT_TRUE(surface->infoBar()->isVisible());
  // QLabel's default AutoText would render the <b> in the message as markup. PlainText shows the
  // tags as they were received.
  EXPECT_EQ(surface->infoBar()->label()->textFormat(), Qt::PlainText);
  EXPECT_EQ(surface->infoBar()->message(), "无法打开“<b>X</b>.app”");
  // The bar adds its own 36 and a gap of 8 to the panel with five rows: 351 + 44 = 395. Closing it
  // must give back exactly those 44.
  EXPECT_EQ(surface->panel()->height(), 56 + 1 + 8 + 36 + 5 * 54 + 4 * 4 + 8);
  screenshot("launcher-infobar");
  surface->infoBar()->closeButton()->click();
  EXPECT_FALSE(surface->infoBar()->isVisible());
  EXPECT_EQ(surface->panel()->height(), 56 + 1 + 5 * 54 + 4 * 4 + 8);
}

// The info bar's close is the kit's link button, which never takes the keyboard from the fields and draws in the
// panel's own look even when the windows have another.
TEST_F(PanelTest, TheInfoBarClosesWithTheKitsLinkButtonInThePanelsLook) {
  controller->show(false);
  typeText("sa");
  controller->showInfo("无法打开");
  QPushButton* close = surface->infoBar()->closeButton();
  ASSERT_TRUE(qobject_cast<kit::LinkButton*>(close));
  EXPECT_EQ(close->text(), "关闭");
  EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(close->objectName(), "launcher.infobar.close");
  // Reads the name as assistive technology gets it, which can differ from the visible text of a
  // button that overrides it.
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(close);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "关闭");
  const QRect bar = surface->infoBar()->rect();
  EXPECT_GE(close->geometry().top(), bar.top());
  EXPECT_LE(close->geometry().bottom(), bar.bottom());
  EXPECT_EQ(close->geometry().center().y(), bar.center().y());
  // The button keeps 12 pixels free at the right end of the bar.
  EXPECT_EQ(bar.right() - close->geometry().right(), 12);
  // The ink of its label: the pixel furthest from the bar's background.
  auto ink = [&](const QColor& background) {
    // The button's geometry is in the bar's coordinates and is used below to index the grabbed
    // image directly, which matches at a device pixel ratio of 1.
    const QImage picture = surface->infoBar()->grab().toImage();
    QColor furthest = background;
    int distance = 0;
    for (int y = close->geometry().top(); y <= close->geometry().bottom(); ++y) {
      for (int x = close->geometry().left(); x <= close->geometry().right(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        // The distance is the sum of the three channel differences, from 0 to 765. If nothing is
        // drawn, it stays 0 and the background itself is returned.
        const int d = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                      std::abs(pixel.blue() - background.blue());
        if (d > distance) distance = d, furthest = pixel;
      }
    }
    return furthest;
  };
  // Antialiased strokes may never reach the exact text colour, so a summed difference below 40
  // counts as equal. The light background and text below differ by 57 + 186 + 203 = 446, so a
  // missing label cannot pass.
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
  };
  // The background passed in has to be the one really drawn in this look: ink measures from it,
  // and with a wrong one it could return the bar's own colour.
  EXPECT_TRUE(near(ink(QColor("#fdecea")), QColor("#c4321f"))) << ink(QColor("#fdecea")).name().toStdString();
  settings->value.appearance = Appearance::dark;
  controller->applyAppearance();
  EXPECT_TRUE(near(ink(QColor("#43201d")), QColor("#ff8a80"))) << ink(QColor("#43201d")).name().toStdString();
  screenshot("launcher-infobar-dark");
  settings->value.appearance = Appearance::light;
  controller->applyAppearance();
}

TEST_F(PanelTest, OnlyTheTextFieldsTakeTheKeyboard) {
  controller->show(false);
  typeText("sa");
  // The info bar, the toast and the argument bar are all brought up before the walk, so that their
  // widgets are checked even if they are created on first use.
  controller->showInfo("无法打开");
  controller->showToast("已复制");
  key(surface->searchField(), Qt::Key_Down);
  key(surface->searchField(), Qt::Key_Down);
  key(surface->searchField(), Qt::Key_Tab);
  ASSERT_TRUE(surface->argumentBar());
  QList<QWidget*> widgets = surface->panel()->findChildren<QWidget*>();
  // findChildren descends through all levels but leaves out the panel itself, so it is added by
  // hand.
  widgets.push_back(surface->panel());
  for (QWidget* w : widgets) {
    const bool field = w == surface->searchField() || w == surface->argumentBar()->field();
    // Comparing the two booleans checks both directions: another widget that can take the focus
    // fails, and so does a text field that cannot.
    EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, field)
        << w->metaObject()->className() << " " << w->objectName().toStdString();
  }
}

TEST_F(PanelTest, AKeyThatReachesThePanelItselfGoesToTheField) {
  controller->show(false);
  surface->searchField()->clearFocus();
  // Sent to the panel itself, as happens when no child has the focus. The character must not be
  // lost: it lands in the field, starts a search and brings the focus back.
  key(surface->panel(), Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  EXPECT_EQ(surface->searchField()->text(), "s");
  EXPECT_EQ(engine.lastSearch()->first, "s");
  EXPECT_EQ(surface->panel()->focusWidget(), surface->searchField());
  surface->searchField()->clearFocus();
  // Keys without text take the same route: Escape sent to the panel still clears the query.
  key(surface->panel(), Qt::Key_Escape);
  EXPECT_EQ(surface->searchField()->text(), "");
}

// A key that neither the field nor the controller takes climbs to the panel and ends there; so does a key that
// reaches the hidden panel.
TEST_F(PanelTest, AKeyNobodyTakesEndsAtThePanel) {
  controller->show(false);
  typeText("sa");
  // Qt passes an ignored key from a child to its parent. A panel that handed every key back to the
  // field would therefore send this one round endlessly, so returning from the call is part of the
  // check.
  key(surface->searchField(), Qt::Key_F13);
  key(surface->searchField(), Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  EXPECT_EQ(surface->searchField()->text(), "sa");
  controller->hide(false);
  // The same letter that is typed into the field of a visible panel must leave a hidden one
  // unchanged.
  key(surface->panel(), Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  EXPECT_EQ(surface->searchField()->text(), "sa");
}

// Paste and copy ask which field has the keys; the answer holds also while another window is active.
TEST_F(PanelTest, TheFocusedFieldIsKnownWhileThePanelIsNotActive) {
  // Called on the surface without showing the panel, which keeps its window inactive as the next
  // line requires. The field then has to be known without relying on the application's active
  // focus widget.
  surface->focus(launcher::Field::search);
  ASSERT_FALSE(surface->panel()->isActiveWindow());
  EXPECT_EQ(surface->focusedField(), launcher::Field::search);
}

// Where Qt sends a drag: the widget under the pointer, or the nearest of its parents that accepts drops.
QWidget* dropTargetAt(QWidget* window, const QPoint& pos) {
  // childAt gives the deepest child at the position, or null over bare window area, where the
  // search starts from the window itself.
  QWidget* w = window->childAt(pos);
  if (!w) w = window;
  while (w && !w->isWindow() && !w->acceptDrops()) w = w->parentWidget();
  // The walk stops at the window even if that refuses drops, so acceptance is checked once more.
  // Null means that nobody would get the drag.
  return w && w->acceptDrops() ? w : nullptr;
}

TEST_F(PanelTest, AFileDroppedOnTheSearchFieldGoesToThePanelsDropTarget) {
  controller->show(false);
  typeText("sa");
  engine.replyData("review.open", {{"session", 1}});
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  SearchField* field = surface->searchField();
  // Positions are relative to their own widget: the point goes from the field to the panel for the
  // lookup, then from the panel to the target for the events.
  const QPoint onField = field->mapTo(surface->panel(), field->rect().center());
  QWidget* target = dropTargetAt(surface->panel(), onField);
  // If the field accepted drops itself, the walk would stop there and the file could end up as
  // text in the query.
  ASSERT_EQ(target, surface->content());
  const QPoint local = target->mapFrom(surface->panel(), onField);
  QDragEnterEvent enter(local, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(local), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  // The query is untouched: the file went to the review and not into the text.
  EXPECT_EQ(field->text(), "sa");
  ASSERT_EQ(engine.callsOf("review.open").size(), 1u);
  EXPECT_EQ(engine.callsOf("review.open")[0].paramsJson()["paths"], json({"/tmp/a.txt"}));
}

TEST_F(PanelTest, KeyCapsAndTheHintShowTheCtrlKeysThatWork) {
  controller->show(false);
  typeText("sa");
  EXPECT_EQ(surface->list()->actionHint()->text(), "⋯ Ctrl+K");
  EXPECT_EQ(surface->list()->actionHint()->toolTip(), "更多操作（Ctrl+K；光标在输入末尾时也可以按 →）");
}

// The ink rows [first, last] of the columns [left, right) of an image: pixels clearly darker than its top row.
std::pair<int, int> inkRows(const QImage& image, int left, int right) {
  // The sample is taken at the middle of row 2, clear of the outer edge. On a background of 255, a
  // pixel counts as ink below 195.
  const int background = qGray(image.pixel(image.width() / 2, 2));
  // These starting values are returned unchanged when there is no ink, so callers can recognise an
  // empty range by last being -1.
  int first = image.height(), last = -1;
  // Three rows at the top and bottom are skipped so that the border does not count as ink.
  for (int y = 3; y < image.height() - 3; ++y) {
    for (int x = left; x < right; ++x) {
      if (qGray(image.pixel(x, y)) < background - 60) {
        first = std::min(first, y);
        last = std::max(last, y);
      }
    }
  }
  return {first, last};
}

// The hint's "⋯" sits at the middle of the key letters beside it, not on their baseline.
TEST_F(PanelTest, TheHintsEllipsisSitsAtTheMiddleOfTheLetters) {
  controller->show(false);
  typeText("sa");
  ActionHintView* hint = surface->list()->actionHint();
  ASSERT_TRUE(hint->isVisible());
  // On the panel's surface colour, as the hint is seen.
  QImage image(hint->size(), QImage::Format_RGB32);
  // The grab may have transparent parts, such as outside a rounded border. Without a filled
  // background those pixels would be undefined, and inkRows would misread them.
  image.fill(surface->style().surface);
  {
    // The inner block ends the painter before the image is scaled and read.
    QPainter painter(&image);
    painter.drawPixmap(0, 0, hint->grab());
  }
  screenshot_testing::saveScreenshot(image.scaled(image.size() * 4), "launcher-action-hint");
  // Columns with ink, from the left inside the border: the first run of them is the ellipsis' first dot.
  int dotLeft = -1, dotRight = -1;
  // Tests one column at a time. With ink in columns 6 and 7 and none in 8, dotLeft becomes 6 and
  // dotRight 8, a half-open range that fits inkRows, and the loop ends.
  for (int x = 3; x < image.width() - 3 && dotRight < 0; ++x) {
    const bool ink = inkRows(image, x, x + 1).second >= 0;
    if (ink && dotLeft < 0) dotLeft = x;
    if (!ink && dotLeft >= 0) dotRight = x;
  }
  ASSERT_GE(dotLeft, 0);
  const auto [dotTop, dotBottom] = inkRows(image, dotLeft, dotRight);
  // The right half of the hint holds only letters of the key name, so the dots cannot widen the
  // measured range.
  const auto [textTop, textBottom] = inkRows(image, image.width() / 2, image.width() - 3);
  const double dotMiddle = (dotTop + dotBottom) / 2.0;
  // The dot's middle must lie in the middle half of the letter height. For letters in rows 10 to
  // 22 that is between 13 and 19, so a dot on the baseline in rows 21 and 22, with its middle at
  // 21.5, fails.
  EXPECT_LT(dotMiddle, textBottom - (textBottom - textTop) / 4.0)
      << "dot rows " << dotTop << "-" << dotBottom << ", letter rows " << textTop << "-" << textBottom;
  EXPECT_GT(dotMiddle, textTop + (textBottom - textTop) / 4.0);
}

// Icons that arrive later, as the icon source answers them.
class HeldIcons : public IconSource {
 public:
  // Nothing is ever cached, so the model has to go through load for every icon.
  std::optional<QPixmap> cached(const std::string&) const override { return std::nullopt; }
  // Keeps the callback instead of calling it. The test decides when an answer arrives, and can let
  // it come after the list has changed.
  void load(const std::string& path, std::function<void(const QPixmap&)> done) override {
    pending.emplace_back(path, std::move(done));
  }
  std::vector<std::pair<std::string, std::function<void(const QPixmap&)>>> pending;
};

TEST(ResultIcons, ShowTheKindSymbolUntilTheIconArrivesAndDropLateIconsOfOtherItems) {
  HeldIcons icons;
  ResultListModel model;
  model.style = launcherStyle(kit::Appearance::light);
  model.icons = &icons;
  Item app;
  app.key = "app:com.x";
  app.kind = ItemKind::app;
  app.iconPath = "/Applications/X.app";
  model.update({app}, 8, 0);
  // Reading the decoration is what starts the load. It returns at once with a picture to show in
  // the meantime.
  const QImage before = model.index(0).data(Qt::DecorationRole).value<QPixmap>().toImage();
  ASSERT_EQ(icons.pending.size(), 1u);
  // The first request is still unanswered here, so the model has to remember that it asked, not
  // just whether it has an icon.
  model.index(0).data(Qt::DecorationRole);
  EXPECT_EQ(icons.pending.size(), 1u);  // asked once, not on every paint
  QPixmap red(72, 72);
  red.fill(Qt::red);
  // Answers as the source would; the next read of the row gives the icon itself.
  icons.pending[0].second(red);
  EXPECT_EQ(model.index(0).data(Qt::DecorationRole).value<QPixmap>().toImage(), red.toImage());
  EXPECT_NE(before, red.toImage());

  Item other = app;
  other.key = "app:com.y";
  other.iconPath = "/Applications/Y.app";
  model.update({other}, 8, 0);
  // Updating the list requests nothing by itself. The second request appears only when the new
  // row's decoration is read.
  ASSERT_EQ(icons.pending.size(), 1u);
  model.index(0).data(Qt::DecorationRole);
  ASSERT_EQ(icons.pending.size(), 2u);
  icons.pending[0].second(red);  // a late answer for X changes nothing on Y's row
  EXPECT_NE(model.index(0).data(Qt::DecorationRole).value<QPixmap>().toImage(), red.toImage());
}

// The mean lightness of a picture, 0 (black) to 1 (white).
double meanLightness(const QImage& picture) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) sum += picture.pixelColor(x, y).lightnessF();
  }
  // The cast keeps the pixel count from overflowing an int. An empty picture gives 0 / 0, a NaN,
  // which fails every comparison made with the result.
  return sum / (static_cast<double>(picture.width()) * picture.height());
}

// The panel in dark opens its actions menu (Ctrl+K) and its field's menu in dark too, with the windows still light;
// "system" then follows the windows' look when that changes.
TEST_F(PanelTest, TheActionsMenuAndThePanelTakeThePanelsLook) {
  // The theme is shared by the whole process, unlike the fixture's own settings, so the test has
  // to leave it light for the tests after it.
  auto& theme = kit::Theme::shared();
  settings->value.appearance = Appearance::dark;
  controller->applyAppearance();
  controller->show(false);
  typeText("sa");
  const QImage panel = surface->panel()->grab().toImage();
  // The middle of row 2 lies inside the top edge, away from corners and text, so it shows the
  // plain surface colour.
  EXPECT_EQ(panel.pixelColor(panel.width() / 2, 2), theme.color(kit::ColorName::surface, kit::Appearance::dark));
  QColor menuWindow;
  // -1 cannot be a mean lightness. If the timer finds no menu it stays, and the check for at least
  // 0 fails instead of a dark menu being assumed.
  double menuLightness = -1;
  // Queued before the key is sent, because the menu's own event loop holds up the key call until
  // the menu closes. The timer fires inside that loop, the only time the menu can be inspected.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(top);
      if (!menu || menu->objectName() != "launcher.actions" || !menu->isVisible()) continue;
      menuWindow = menu->palette().color(QPalette::Window);
      menuLightness = meanLightness(menu->grab().toImage());
      screenshot_testing::saveScreenshot(*menu, "launcher-actions-dark");
      // Ends the menu's loop and lets the key call return. Colours and screenshot are taken before
      // this, while the menu is still visible.
      menu->close();
    }
  });
  key(surface->searchField(), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(menuWindow, theme.color(kit::ColorName::bg, kit::Appearance::dark));
  EXPECT_GE(menuLightness, 0);
  EXPECT_LT(menuLightness, 0.5);
  // The search field's own menu too.
  QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(4, 4), surface->searchField()->mapToGlobal(QPoint(4, 4)));
  // This menu opens without blocking, so it can be looked for after the call and must be closed by
  // the test.
  QApplication::sendEvent(surface->searchField(), &ask);
  QMenu* fieldMenu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) fieldMenu = menu;
  }
  ASSERT_NE(fieldMenu, nullptr);
  EXPECT_EQ(fieldMenu->palette().color(QPalette::Window), theme.color(kit::ColorName::bg, kit::Appearance::dark));
  EXPECT_LT(meanLightness(fieldMenu->grab().toImage()), 0.5);
  fieldMenu->close();

  settings->value.appearance = Appearance::system;
  // Under "system" the panel picks up the theme's look when applyAppearance runs, so the theme has
  // to change first.
  theme.setAppearance(kit::Appearance::dark);
  controller->applyAppearance();
  const QImage followed = surface->panel()->grab().toImage();
  EXPECT_EQ(followed.pixelColor(followed.width() / 2, 2), theme.color(kit::ColorName::surface, kit::Appearance::dark));
  theme.setAppearance(kit::Appearance::light);
  controller->applyAppearance();
  const QImage light = surface->panel()->grab().toImage();
  EXPECT_EQ(light.pixelColor(light.width() / 2, 2), theme.color(kit::ColorName::surface, kit::Appearance::light));
  settings->value.appearance = Appearance::light;
  controller->applyAppearance();
}

TEST_F(PanelTest, ScreenshotsOfTheResultsInLightAndDark) {
  // Set before the panel is shown, so that Safari's row is drawn as a running application in both
  // pictures.
  running->running = {"com.apple.Safari"};
  controller->show(false);
  typeText("sa");
  controller->showToast("已复制");
  screenshot("launcher-results-light");
  settings->value.appearance = Appearance::dark;
  controller->applyAppearance();
  screenshot("launcher-results-dark");
  settings->value.appearance = Appearance::light;
  controller->applyAppearance();
  controller->hide(false);
  // Swapped while the panel is hidden, so the next show starts without rows and the height falls
  // back to the 56 of the field.
  engine.setSearchReply("[]");
  controller->show(false);
  screenshot("launcher-empty");
  EXPECT_EQ(surface->panel()->height(), 56);
}

}  // namespace
}  // namespace quorvel_app::launcher_views
