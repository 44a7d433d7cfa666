// The choice bar and its multi-line form for the keyboard: one Tab stop at the selection, arrows that choose and
// take the ring along, ends where the arrows stop (and go no further up the widgets), and a ring that shows whole.
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/choice_bar.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"

namespace quorvel_app::kit {
namespace {

// A window with a button on either side of `control`; it records the keys that reach it.
class Frame : public QWidget {
 public:
  explicit Frame(QWidget* control) {
    auto* layout = new QHBoxLayout(this);
    before = new PrimaryButton("之前");
    after = new PrimaryButton("之后");
    layout->addWidget(before);
    layout->addWidget(control);
    layout->addWidget(after);
    show();
    activateWindow();
    QApplication::setActiveWindow(this);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
  }
  QWidget* focusByTabFrom(QWidget* from, Qt::Key key = Qt::Key_Tab) {
    from->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return from->hasFocus(); }));
    QTest::keyClick(from, key);
    return QApplication::focusWidget();
  }
  std::vector<int> keysReached;
  QWidget* before = nullptr;
  QWidget* after = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override { keysReached.push_back(event->key()); }
};

QString nameOf(const QWidget* widget) { return widget ? widget->objectName() : QString("nothing"); }

const std::vector<Choice> kLooks = {{"system", "跟随系统"}, {"light", "浅色"}, {"dark", "深色"}};

// Tab and Backtab enter the bar at its selection, also one set from outside, and at the first segment while none is
// selected; a bar told so is no stop at all without a selection.
TEST(ChoiceBarKeys, TabEntersAtTheSelection) {
  struct Case {
    const char* selected;  // set from outside after the window showed
    bool tabStopWithoutSelection;
    const char* entered;  // by Tab and by Backtab; "之后" when the bar is passed over
  };
  const std::vector<Case> cases = {
      {"dark", true, "look.dark"}, {"system", true, "look.system"}, {"", true, "look.system"}, {"", false, "之后"}};
  for (const Case& c : cases) {
    auto* bar = new ChoiceBar("look", kLooks, "light");
    bar->setTabStopWithoutSelection(c.tabStopWithoutSelection);
    Frame frame(bar);
    frame.after->setObjectName("之后");
    frame.before->setObjectName("之前");
    bar->setSelection(c.selected);
    EXPECT_EQ(nameOf(frame.focusByTabFrom(frame.before)), c.entered) << c.selected;
    const QString back = std::string_view(c.entered) == "之后" ? "之前" : c.entered;
    EXPECT_EQ(nameOf(frame.focusByTabFrom(frame.after, Qt::Key_Backtab)), back) << c.selected;
  }
}

// Past either end an arrow chooses nothing, keeps the keyboard where it is, tells the bar's owner and goes no
// further (a scrolling pane around the bar would scroll).
TEST(ChoiceBarKeys, TheArrowsStopAtTheEnds) {
  struct Case {
    const char* selected;
    Qt::Key key;
    int past;
  };
  for (const Case& c : {Case{"dark", Qt::Key_Right, +1}, Case{"system", Qt::Key_Left, -1},
                        Case{"dark", Qt::Key_Down, +1}, Case{"system", Qt::Key_Up, -1}}) {
    auto* bar = new ChoiceBar("look", kLooks, c.selected);
    Frame frame(bar);
    QSignalSpy chosen(bar, &ChoiceBar::selectionChanged);
    QSignalSpy past(bar, &ChoiceBar::steppedPast);
    QWidget* segment = frame.focusByTabFrom(frame.before);
    ASSERT_EQ(nameOf(segment), QString("look.") + c.selected);
    QTest::keyClick(segment, c.key);
    EXPECT_EQ(QApplication::focusWidget(), segment);
    EXPECT_TRUE(hasKeyboardFocus(segment));
    EXPECT_EQ(bar->selection(), c.selected);
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_EQ(past.count(), 1);
    EXPECT_EQ(past.at(0).at(0).toInt(), c.past);
    EXPECT_TRUE(frame.keysReached.empty()) << frame.keysReached.size() << " keys went past the bar";
  }
}

// While nothing is chosen the arrows choose too, from the first segment, which has the keyboard.
TEST(ChoiceBarKeys, WithNothingChosenTheArrowsChooseToo) {
  auto* bar = new ChoiceBar("look", kLooks, "");
  Frame frame(bar);
  QSignalSpy chosen(bar, &ChoiceBar::selectionChanged);
  ASSERT_EQ(nameOf(frame.focusByTabFrom(frame.before)), "look.system");
  EXPECT_FALSE(bar->segment(0)->isChecked());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  EXPECT_EQ(bar->selection(), "light");
  EXPECT_EQ(nameOf(QApplication::focusWidget()), "look.light");
  EXPECT_TRUE(hasKeyboardFocus(QApplication::focusWidget()));
  EXPECT_TRUE(bar->segment(1)->isChecked());
  EXPECT_EQ(chosen.count(), 1);
}

// The ring of an end segment shows whole: every point of it that the segment paints shows in the window, also at
// the bar's rounded corners, in both looks.
TEST(ChoiceBarLook, TheRingOfAnEndSegmentShowsWhole) {
  for (Appearance look : {Appearance::light, Appearance::dark}) {
    Theme::shared().setAppearance(look);
    for (const char* selected : {"system", "dark"}) {
      auto* bar = new ChoiceBar("look", kLooks, selected);
      Frame frame(bar);
      QWidget* segment = frame.focusByTabFrom(frame.before);
      ASSERT_EQ(nameOf(segment), QString("look.") + selected);
      const QImage painted = segment->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      const QImage shown = frame.grab().toImage().convertToFormat(QImage::Format_ARGB32);
      const QPoint at = segment->mapTo(&frame, QPoint(0, 0));
      const QColor ring = Theme::shared().color(ColorName::focusRing);
      auto isRing = [&](const QColor& c) {
        return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) <
               40;
      };
      int ringPoints = 0;
      int lost = 0;
      for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
          if (!isRing(painted.pixelColor(x, y))) continue;
          ++ringPoints;
          if (!isRing(shown.pixelColor(at + QPoint(x, y)))) ++lost;
        }
      }
      const std::string what = std::string(selected) + (look == Appearance::dark ? " (dark)" : " (light)");
      EXPECT_GT(ringPoints, 2 * (segment->width() + segment->height())) << what;
      EXPECT_EQ(lost, 0) << what << ": points of the ring cut away";
      const QRect box(bar->mapTo(&frame, QPoint(0, 0)), bar->size());
      const QImage bar4x = shown.copy(box.adjusted(-4, -4, 4, 4)).scaled((box.width() + 8) * 4, (box.height() + 8) * 4);
      screenshot_testing::saveScreenshot(bar4x, "kit/choice-bar-ring-" + what);
    }
  }
  Theme::shared().setAppearance(Appearance::light);
}

// Several lines are one Tab stop; an arrow past the end of a line chooses the nearest option of the next one, and the
// keyboard, ring and all, goes along.
TEST(ChoiceRowsKeys, TheArrowsRunOnFromLineToLine) {
  auto* rows = new ChoiceRows("kind", 2);
  rows->setOptions({{"path", "文件"}, {"url", "网址"}, {"web", "搜索"}, {"shell", "脚本"}});
  rows->setSelection("url");
  std::vector<QString> chosen;
  rows->onChoose = [&](const QString& key) { chosen.push_back(key); };
  Frame frame(rows);
  frame.after->setObjectName("之后");
  ASSERT_EQ(nameOf(frame.focusByTabFrom(frame.before)), "kind.url");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(nameOf(QApplication::focusWidget()), "之后") << "one Tab stop for every line";
  ASSERT_EQ(nameOf(frame.focusByTabFrom(frame.after, Qt::Key_Backtab)), "kind.url");
  const std::vector<std::pair<Qt::Key, QString>> steps = {{Qt::Key_Right, "web"},
                                                          {Qt::Key_Right, "shell"},
                                                          {Qt::Key_Right, "shell"},
                                                          {Qt::Key_Left, "web"},
                                                          {Qt::Key_Left, "url"}};
  for (const auto& [key, expected] : steps) {
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(rows->selection(), expected);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "kind." + expected);
    EXPECT_TRUE(hasKeyboardFocus(QApplication::focusWidget())) << expected.toStdString();
  }
  EXPECT_EQ(chosen, (std::vector<QString>{"web", "shell", "web", "url"}));
  EXPECT_TRUE(frame.keysReached.empty());
}

}  // namespace
}  // namespace quorvel_app::kit
