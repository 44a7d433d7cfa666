// The review window by the keyboard alone: the list is one Tab stop whose arrows move the current row and whose
// Space ticks it, a resolution chosen with an arrow keeps the keyboard on its bar, and Tab runs in reading order
// with a ring on every stop.
// The scripted engine comes first: Qt's `emit` keyword would otherwise rewrite its emit().
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

#include "quorvel_app/review_views/review_view.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review_views/virtual_row_list.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "support/review_states.hpp"

namespace quorvel_app::review_views {
namespace {

using nlohmann::json;

// The engine's side of the session: the choices and ticks the window sends change it, and each answer is the
// whole new state.
class ReviewKeyboardTest : public ::testing::Test {
 protected:
  ReviewKeyboardTest() {
    fake.setHandler("review.set_resolution", [this](const std::string& params) {
      const json p = json::parse(params);
      for (json& r : session["rows"])
        for (const json& key : p["keys"])
          if (r["key"] == key) r["resolution"] = p["resolution"];
      return std::optional<std::string>(json{{"ok", true}, {"data", session}}.dump());
    });
    fake.setHandler("review.set_checked", [this](const std::string& params) {
      const json p = json::parse(params);
      for (json& r : session["rows"])
        for (const json& key : p["keys"])
          if (r["key"] == key) r["checked"] = p["checked"];
      return std::optional<std::string>(json{{"ok", true}, {"data", session}}.dump());
    });
  }

  // The window shown and active, `current` the current row, the keyboard given to `control` as Tab would.
  std::unique_ptr<ReviewView> open(std::int64_t current, const char* control) {
    auto model = review::ReviewModel::create(engine, session.dump(), Background::over(work, main));
    auto view = std::make_unique<ReviewView>(
        model, [](std::int64_t) {}, [] {});
    view->resize(960, 620);
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    model->setCurrent(current);
    QApplication::processEvents();
    QWidget* widget = view->findChild<QWidget*>(control);
    EXPECT_NE(widget, nullptr) << control;
    if (!widget) return view;
    kit::giveKeyboardFocus(widget);
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); })) << control;
    return view;
  }
  static std::string focusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "nothing";
  }
  static void press(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
  }
  // The field the detail shows (one it has just replaced waits a while to go).
  static QString field(QWidget& view, const char* name) {
    for (auto* edit : view.findChildren<QLineEdit*>(name))
      if (edit->isVisible()) return edit->text();
    return "(no field)";
  }

  json session = testing_support::sampleState();
  testing::FakeEngine fake;
  std::shared_ptr<testing::ManualMainQueue> main = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<testing::ManualWorkQueue> work = std::make_shared<testing::ManualWorkQueue>();
  std::shared_ptr<const Engine> engine = fake.open(main);
};

// → and ← on 跳过｜覆盖现有｜保留两者 choose for the row, and the keyboard, ring and all, stays on the bar.
TEST_F(ReviewKeyboardTest, AResolutionChosenByArrowKeepsTheKeyboardOnItsBar) {
  auto view = open(3, "review.detail.resolution.overwrite");
  const std::vector<std::pair<Qt::Key, std::string>> steps = {
      {Qt::Key_Right, "keep_both"}, {Qt::Key_Right, "keep_both"}, {Qt::Key_Left, "overwrite"}, {Qt::Key_Left, "skip"}};
  for (const auto& [key, resolution] : steps) {
    press(key);
    EXPECT_EQ(view->model()->row(3)->resolution, resolution);
    EXPECT_EQ(focusName(), "review.detail.resolution." + resolution);
    EXPECT_TRUE(kit::hasKeyboardFocus(QApplication::focusWidget())) << resolution << " shows no ring";
  }
  EXPECT_EQ(fake.callsOf("review.set_resolution").size(), 3u);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusName(), "review.cancel");
  screenshot_testing::saveScreenshot(*view, "windows/review-keyboard-resolution");
}

// ↑ ↓ Home End move the current row, and the detail shows it; the keyboard stays on the list.
TEST_F(ReviewKeyboardTest, ArrowsOnTheListMoveTheCurrentRowAndShowItsDetails) {
  auto view = open(1, "review.list");
  struct Step {
    Qt::Key key;
    std::int64_t current;
    const char* alias;  // in the detail
  };
  const std::vector<Step> steps = {{Qt::Key_Down, 2, "mail"}, {Qt::Key_Down, 3, "term"}, {Qt::Key_Up, 2, "mail"},
                                   {Qt::Key_End, 4, ""},      {Qt::Key_Down, 4, ""},     {Qt::Key_Home, 1, "chrome"},
                                   {Qt::Key_Up, 1, "chrome"}};
  for (const Step& step : steps) {
    press(step.key);
    EXPECT_EQ(view->model()->current(), std::optional<std::int64_t>(step.current));
    EXPECT_EQ(field(*view, "review.detail.alias"), QString::fromUtf8(step.alias)) << step.current;
    EXPECT_EQ(focusName(), "review.list");
  }
  press(Qt::Key_Down);
  screenshot_testing::saveScreenshot(*view, "windows/review-keyboard-second-row");
}

// Space ticks and unticks the row the list's keys are on; a blocked row cannot be ticked.
TEST_F(ReviewKeyboardTest, SpaceTicksTheRowTheListIsOn) {
  auto view = open(2, "review.list");
  auto checked = [&](std::int64_t key) { return view->model()->row(key)->checked; };
  press(Qt::Key_Space);
  EXPECT_FALSE(checked(2));
  press(Qt::Key_Space);
  EXPECT_TRUE(checked(2));
  press(Qt::Key_End);
  press(Qt::Key_Space);
  EXPECT_FALSE(checked(4));
  EXPECT_EQ(fake.callsOf("review.set_checked").size(), 2u) << "nothing is sent for the blocked row";
  EXPECT_EQ(focusName(), "review.list");
}

// Tab from the list runs through the detail to 取消 and 添加, then from the top of the window back to the list;
// every stop shows a ring: its pixels change when the keyboard leaves it.
TEST_F(ReviewKeyboardTest, TabRunsInReadingOrderAndEveryStopShowsARing) {
  auto view = open(3, "review.list");
  const std::vector<std::string> expected = {"review.detail.alias",
                                             "review.detail.title",
                                             "review.detail.target",
                                             "review.detail.category",
                                             "review.detail.resolution.overwrite",
                                             "review.cancel",
                                             "review.apply",
                                             "review.mode.merge",
                                             "review.filter.all",
                                             "review.filter.ready",
                                             "review.filter.conflict",
                                             "review.filter.blocked",
                                             "review.search",
                                             "review.selectAll",
                                             "review.batch.skip",
                                             "review.batch.overwrite",
                                             "review.batch.keepBoth",
                                             "review.batch.remove",
                                             "review.list"};
  std::vector<std::string> stops;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QWidget* before = QApplication::focusWidget();
    ASSERT_NE(before, nullptr);
    const QImage focused = before->grab().toImage();
    press(Qt::Key_Tab);
    stops.push_back(focusName());
    const QImage left = before->grab().toImage();
    int changed = 0;
    for (int y = 0; y < std::min(focused.height(), left.height()); ++y)
      for (int x = 0; x < std::min(focused.width(), left.width()); ++x)
        changed += focused.pixelColor(x, y) != left.pixelColor(x, y) ? 1 : 0;
    const int outline = std::min(before->width(), 520) + before->height() / 2;
    EXPECT_GE(changed, outline) << before->objectName().toStdString() << " shows no ring";
  }
  EXPECT_EQ(stops, expected);
  press(Qt::Key_Backtab);
  EXPECT_EQ(focusName(), "review.batch.remove");
}

}  // namespace
}  // namespace quorvel_app::review_views
