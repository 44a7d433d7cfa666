// A region builds its widgets again exactly when the value it shows differs, keeps them otherwise, hides while it
// shows nothing, and hands the keyboard to the equivalent control of the new widgets (or to its fallback).
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "live_region.hpp"
#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {
namespace {

// Rows of (identifier, title): one button each.
using Rows = std::vector<std::pair<std::string, std::string>>;

// Puts the region above a plain button in a shown, active window. The button is a place outside
// the region for the keyboard to go when the region has no control to give it to.
class LiveRegionTest : public ::testing::Test {
 protected:
  LiveRegionTest() {
    auto* layout = new QVBoxLayout(&window);
    // Made without a parent; addWidget() hands it to the window, which deletes it with the rest of
    // its children.
    region = new LiveRegion<Rows>(4);
    layout->addWidget(region);
    after = new kit::SecondaryButton(QStringLiteral("after"), 24);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
  }
  // Passes on the region's answer: true when it called the builder, false when it kept the widgets
  // it had. The builder gives each button its row's identifier, by which button() finds it and the
  // region can match old and new controls.
  bool show(const Rows& rows) {
    return region->show(rows, [](QVBoxLayout& column, const Rows& shown) {
      for (const auto& [id, title] : shown) {
        auto* button = new kit::SecondaryButton(kit::qs(title), 24);
        kit::identify(button, id);
        column.addWidget(button);
      }
    });
  }
  QPushButton* button(const char* id) const { return region->findChild<QPushButton*>(QString::fromUtf8(id)); }
  // Carries out deletions put off with deleteLater(). Without it a replaced button could still
  // exist when the test looks for it.
  void settle() const { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  QWidget window;
  LiveRegion<Rows>* region = nullptr;
  QPushButton* after = nullptr;
};

TEST_F(LiveRegionTest, BuildsAgainExactlyWhenTheValueDiffers) {
  EXPECT_TRUE(show({{"row.0", "a|b"}, {"row.1", "c"}}));
  // A QPointer turns null when its button is destroyed. A plain pointer would not tell, and a new
  // button could even get the old address.
  const QPointer<QPushButton> first = button("row.0");
  EXPECT_FALSE(show({{"row.0", "a|b"}, {"row.1", "c"}}));
  settle();
  EXPECT_EQ(button("row.0"), first.data()) << "the same value built its widgets again";
  // Joined with "|" these two would be one text.
  EXPECT_TRUE(show({{"row.0", "a"}, {"row.1", "b|c"}}));
  settle();
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(button("row.1")->text(), QStringLiteral("b|c"));
}

TEST_F(LiveRegionTest, HidesWhileItShowsNothing) {
  show({{"row.0", "a"}});
  EXPECT_TRUE(region->isVisible());
  // An empty list is the value that shows nothing; the next call shows that the region comes back
  // once there are rows again.
  show({});
  EXPECT_FALSE(region->isVisible());
  show({{"row.0", "a"}});
  EXPECT_TRUE(region->isVisible());
}

TEST_F(LiveRegionTest, TheKeyboardGoesToTheEquivalentControlOrTheFallback) {
  region->setFallbackFocus([this] { return after; });
  show({{"row.0", "a"}, {"row.1", "b"}});
  kit::giveKeyboardFocus(button("row.1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return button("row.1")->hasFocus(); }));
  // One title changes from "b" to "B", so the value differs and both buttons are built again. The
  // identifier row.1 stays and leads the focus to the new button; the title checked below proves
  // it is the new one.
  show({{"row.0", "a"}, {"row.1", "B"}});
  settle();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->objectName(), QStringLiteral("row.1"));
  EXPECT_EQ(static_cast<QPushButton*>(focus)->text(), QStringLiteral("B"));
  EXPECT_TRUE(kit::hasKeyboardFocus(focus));
  // row.1 has no counterpart now. The keyboard goes to the fallback outside the region, not to
  // row.0, although that row is still there.
  show({{"row.0", "a"}});
  settle();
  EXPECT_EQ(QApplication::focusWidget(), after);
  EXPECT_TRUE(kit::hasKeyboardFocus(after));
}

}  // namespace
}  // namespace quorvel_app::settings_views
