/*
 * Checks the toast widgets: the capsule itself, the floating panel that carries it, and the host
 * that lays it over a settings-like content widget. A fake clock decides when a toast's time is
 * up, while the host's fade runs in real time and has to be waited for. Sizes are compared with
 * the font's own measurements, so the tests hold for whichever font is installed. The last test
 * saves pictures in both appearances and samples the fill colour.
 */
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "quorvel_app/kit/panel_toast_view.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/toast_host.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "support/sheet.hpp"

namespace quorvel_app::kit {
namespace {

// Rounds up to whole pixels as the expected capsule size does; a fractional advance of 64.2 counts
// as 65.
int ceilAdvance(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

int ceilHeight(const QFont& font) { return static_cast<int>(std::ceil(QFontMetricsF(font).height())); }

TEST(PanelToastView, StartsHiddenAndFitsItsLabel) {
  quorvel_app::testing::FakeClock clock;
  PanelToastView toast(clock);
  EXPECT_TRUE(toast.isHidden());
  EXPECT_EQ(toast.objectName(), "toast");
  EXPECT_EQ(toast.generation(), 0);
  EXPECT_EQ(toast.label()->font().pixelSize(), 13);
  EXPECT_EQ(toast.label()->font().weight(), QFont::Medium);
  EXPECT_EQ(toast.label()->textFormat(), Qt::PlainText);
  // An empty text has no advance, so only the 32 pixels of side padding remain; the height adds 16
  // to the line height.
  EXPECT_EQ(toast.fittingSize(), QSize(32, ceilHeight(toast.label()->font()) + 16))
      << "an empty text still shows a capsule";
  toast.showText("命令已保存");
  EXPECT_EQ(toast.fittingSize(),
            QSize(ceilAdvance(toast.label()->font(), "命令已保存") + 32, ceilHeight(toast.label()->font()) + 16));
  EXPECT_EQ(toast.accessibleDescription(), "命令已保存");
}

TEST(PanelToastView, ANewerTextKeepsTheToastUp) {
  quorvel_app::testing::FakeClock clock;
  PanelToastView toast(clock);
  toast.showText("第一条");
  clock.advanceMs(1000);
  toast.showText("第二条");
  // Now at 2600 ms, when the first text would have gone. The second, shown at 1000, stays until
  // 3600.
  clock.advanceMs(1600);
  EXPECT_FALSE(toast.isHidden());
  EXPECT_EQ(toast.text(), "第二条");
  clock.advanceMs(1000);
  EXPECT_TRUE(toast.isHidden());
  EXPECT_EQ(toast.generation(), 2);
}

TEST(ToastPanel, LeavesTheScreenAfterTheLastShow) {
  quorvel_app::testing::FakeClock clock;
  ToastPanel panel(clock);
  // The panel must let clicks through and never take the focus from the window the user is working
  // in.
  EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  panel.show("已添加 3 条命令");
  EXPECT_TRUE(panel.window()->isVisible());
  // The window is exactly as large as the capsule, with no margin around it.
  EXPECT_EQ(panel.window()->size(), panel.toast()->fittingSize());
  clock.advanceMs(1000);
  panel.show("已恢复命令");
  clock.advanceMs(1600);
  EXPECT_TRUE(panel.window()->isVisible());
  clock.advanceMs(1000);
  EXPECT_FALSE(panel.window()->isVisible());
  EXPECT_TRUE(panel.toast()->isHidden());
}

TEST(ToastPanel, SitsAQuarterDownTheScreen) {
  quorvel_app::testing::FakeClock clock;
  ToastPanel panel(clock);
  panel.show("命令已保存");
  // Repeats the panel's choice of screen, so the cursor must still be on the screen it was on when
  // show() ran.
  const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect visible = screen->availableGeometry();
  const QRect frame = panel.window()->geometry();
  // The cast drops the fraction: a usable height of 1055 gives 263, not 264.
  EXPECT_EQ(frame.top(), visible.top() + static_cast<int>(visible.height() * 0.25));
  EXPECT_NEAR(frame.center().x(), visible.center().x(), 1);
}

TEST(ToastHost, ShowsTheModelsMessageOverItsContent) {
  quorvel_app::testing::FakeClock clock;
  ToastModel model(clock);
  int ownerNotified = 0;
  // Set before the host exists, because the host adds its own observer to the model and must keep
  // this one working.
  model.onChange = [&] { ++ownerNotified; };
  {
    ToastHost host(model, "settings.toast", new QLabel("内容"));
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(host.toast()->objectName(), "settings.toast");
    EXPECT_TRUE(host.toast()->isHidden());
    model.show("设置已保存");
    EXPECT_EQ(ownerNotified, 1) << "the owner's own observer still runs";
    EXPECT_TRUE(host.toast()->isVisible());
    // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the + 1.
    // The toast ends at 280, 20 pixels above the host's lower edge.
    EXPECT_EQ(host.toast()->geometry().bottom() + 1, 300 - 20);
    EXPECT_EQ(host.toast()->accessibleDescription(), "设置已保存");
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(host.toast()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // Waiting for full opacity also keeps the screenshot from catching the toast half faded in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }));
    screenshot_testing::saveScreenshot(host, "kit/toast-host-light");
    // This only starts the hiding; the widget is hidden once the fade has ended, so the next line
    // lets the event loop run.
    clock.advanceMs(2600);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.toast()->isHidden(); })) << "faded out, then hidden";
  }
  model.show("之后");
  // One call for the first show, one for its hiding and one for this show, made after the host was
  // destroyed.
  EXPECT_EQ(ownerNotified, 3) << "the host gave the observer back";
}

TEST(ToastScreenshots, BothLooks) {
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    Theme::shared().setAppearance(look);
    quorvel_app::testing::FakeClock clock;
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(Theme::shared().palette());
    // Declared after its parent so that it is destroyed first and leaves the parent's child list;
    // otherwise the backdrop would delete an object on the stack.
    PanelToastView toast(clock, &backdrop);
    toast.showText("命令已保存：打开音乐");
    const QSize size = toast.fittingSize();
    const int s4 = static_cast<int>(Theme::shared().space("s4"));
    // Leaves a margin of s4 on all four sides, matching the position given to the toast on the
    // next line.
    backdrop.resize(size.width() + 2 * s4, size.height() + 2 * s4);
    toast.setGeometry(s4, s4, size.width(), size.height());
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    screenshot_testing::saveScreenshot(backdrop, look == Appearance::light ? "kit/toast-light" : "kit/toast-dark");
    const QImage image = testing::paint(backdrop);
    // Samples one pixel below the top edge at mid-width, away from the rounded ends and above the
    // text, where the plain fill shows.
    EXPECT_EQ(image.pixelColor(s4 + size.width() / 2, s4 + 1), Theme::shared().color(ColorName::successSolid));
  }
  // The theme is shared by the whole process, so a dark look left behind would reach tests that
  // run later.
  Theme::shared().setAppearance(Appearance::light);
}

}  // namespace
}  // namespace quorvel_app::kit
