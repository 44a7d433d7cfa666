/*
 * Checks the panel's geometry as pure functions against numbers worked out by hand, mostly in
 * tables of cases. Two coordinate systems meet here: rectangles inside the panel count y downward
 * from its top, while frames on a screen count y upward, so a panel that grows under a fixed top
 * edge gets a smaller y. The expected sizes rest on the default LauncherMetrics and change with
 * it.
 */
#include "quorvel_app/launcher/geometry.hpp"

#include <gtest/gtest.h>

namespace quorvel_app::launcher {
namespace {

// Fifty is a hard cap: 60 results with a maximum of 80 still give 50 rows. A maximum of zero or
// less gives none.
TEST(VisibleRows, IsTheSmallestOfCountMaxResultsAndFifty) {
  struct Case {
    std::size_t count;
    std::int64_t max;
    int expected;
  };
  for (auto c : {Case{30, 8, 8}, Case{3, 8, 3}, Case{60, 50, 50}, Case{60, 80, 50}, Case{0, 8, 0}, Case{5, 0, 0},
                 Case{5, -3, 0}}) {
    EXPECT_EQ(visibleRowCount(c.count, c.max), c.expected) << c.count << " " << c.max;
  }
}

TEST(PanelHeight, FollowsTheFormulaWithBuiltInTokens) {
  const LauncherMetrics m;
  struct Case {
    int rows;
    bool message;
    double expected;
  };
  // Two rows: 56 + 1 + 2 × 54 + 4 + 8 = 177. A message adds 8 + 36, so 525 becomes 569 (with eight
  // rows). Without rows the bottom margin goes too: 56 + 1 + 8 + 36 = 101.
  for (auto c : {Case{0, false, 56}, Case{0, true, 101}, Case{1, false, 119}, Case{8, false, 525}, Case{8, true, 569},
                 Case{2, false, 177}}) {
    EXPECT_DOUBLE_EQ(panelHeight(m, c.rows, c.message), c.expected) << c.rows << " " << c.message;
  }
}

TEST(PanelLayout, PlacesIconFieldSeparatorInfoBarAndList) {
  const LauncherMetrics m;
  const auto empty = layoutFor(m, 0, false);
  EXPECT_TRUE(empty.separatorHidden);
  // The icon is centred in the 56-high field: (56 - 20) / 2 = 18.
  EXPECT_EQ(empty.searchIcon, (Rect{16, 18, 20, 20}));
  EXPECT_DOUBLE_EQ(empty.textLeft, 48);
  EXPECT_DOUBLE_EQ(empty.list.height, 0);

  const auto l = layoutFor(m, 2, true);
  EXPECT_FALSE(l.separatorHidden);
  EXPECT_EQ(l.separator, (Rect{0, 56, 680, 1}));
  ASSERT_TRUE(l.infoBar);
  // The bar starts at 56 + 1 + 8 = 65 and ends at 101, where the list begins without a further
  // gap; two rows and the space between them are 112 high.
  EXPECT_EQ(*l.infoBar, (Rect{8, 65, 664, 36}));
  EXPECT_EQ(l.list, (Rect{8, 101, 664, 112}));
}

TEST(Flip, ConvertsTopLeftWindowCoordinatesBothWays) {
  // A 900-high primary screen: a panel 100 below its top, 56 high, has its bottom edge 744 above the bottom.
  EXPECT_EQ(flipVertically(Rect{380, 100, 680, 56}, 900), (Rect{380, 744, 680, 56}));
  EXPECT_EQ(flipVertically(flipVertically(Rect{1, 2, 3, 4}, 1080), 1080), (Rect{1, 2, 3, 4}));
  // A point has no height to subtract, so y = 0 at the top becomes 900.
  EXPECT_EQ(flipVertically(Point{5, 0}, 900), (Point{5, 900}));
}

TEST(KeepTopLeft, KeepsTheTopEdge) {
  // The top edge is 400 + 56 = 456, and 456 - 525 = -69; a negative y is accepted rather than
  // moved back onto the screen.
  EXPECT_EQ(keepTopLeft({100, 400, 680, 56}, 680, 525), (Rect{100, -69, 680, 525}));
}

// The second rectangle is the visible area. It keeps the origin and loses 25 of height, which
// comes off the top because y counts upward.
Screen screen(double x, double y, double w, double h) { return {{x, y, w, h}, {x, y, w, h - 25}}; }

TEST(Placement, TableOfScreensAndPositions) {
  const LauncherMetrics m;
  const Screen left = screen(0, 0, 1440, 900);
  const Screen right = screen(1440, 0, 1920, 1080);
  struct Case {
    const char* name;
    WindowPosition position;
    std::optional<Origin> origin;
    std::vector<Screen> screens;
    Point pointer;
    std::optional<Rect> expected;
  };
  // visible 1440 x 875: top = 875 - 875 / 4 = 656.25; x = 720 - 340.
  // visible right 1920 x 1055: top = 1055 - 263.75 = 791.25; x = 1440 + 960 - 340.
  const std::vector<Case> cases{
      {"pointer, one screen", WindowPosition::pointerScreen, {}, {left}, {10, 10}, Rect{380, 131.25, 680, 525}},
      {"pointer on the second",
       WindowPosition::pointerScreen,
       {},
       {left, right},
       {2000, 500},
       Rect{2060, 266.25, 680, 525}},
      {"main is the first", WindowPosition::mainScreen, {}, {left, right}, {2000, 500}, Rect{380, 131.25, 680, 525}},
      {"remembered on screen",
       WindowPosition::remember,
       Origin{200, 300},
       {left, right},
       {2000, 500},
       Rect{200, -169, 680, 525}},
      {"remembered on a gone screen",
       WindowPosition::remember,
       Origin{3000, 300},
       {left},
       {10, 10},
       Rect{380, 131.25, 680, 525}},
      {"remember without origin",
       WindowPosition::remember,
       {},
       {left, right},
       {2000, 500},
       Rect{2060, 266.25, 680, 525}},
  };
  for (const auto& c : cases) {
    // The first screen is passed as the main one, so the main screen case lands there although the
    // pointer is on the second. A remembered origin is the bottom left of the bare 56-high panel:
    // y = 300 means a top of 356, and 356 - 525 = -169.
    PlacementInput in{c.position, c.origin, c.screens, c.screens.front(), c.pointer};
    EXPECT_EQ(placePanel(m, in, 525), c.expected) << c.name;
  }
}

TEST(Placement, PointerOutsideEveryScreenUsesTheMainScreenAndNoScreenKeepsTheFrame) {
  const LauncherMetrics m;
  const Screen right = screen(1440, 0, 1920, 1080);
  // The main screen is used even though it isn't in the list of screens: its top is 791.25, and
  // 791.25 - 56 = 735.25.
  PlacementInput in{WindowPosition::pointerScreen, {}, {screen(0, 0, 1440, 900)}, right, {-50, -50}};
  EXPECT_EQ(placePanel(m, in, 56), (Rect{2060, 735.25, 680, 56}));
  PlacementInput none{WindowPosition::mainScreen, {}, {}, std::nullopt, {0, 0}};
  EXPECT_EQ(placePanel(m, none, 56), std::nullopt);
}

TEST(RememberedOrigin, StoredOnlyWhenTheUserMovedThePanel) {
  const LauncherMetrics m;
  const Rect frame{380, 131.25, 680, 525};
  // The last argument is the top left corner where the panel was placed. The frame's top is 131.25
  // + 525 = 656.25, so it hasn't moved; without a known placement nothing is stored either.
  EXPECT_EQ(originToRemember(m, frame, Point{380, 656.25}), std::nullopt);
  EXPECT_EQ(originToRemember(m, frame, std::nullopt), std::nullopt);
  // Stored as the bottom left of the 56-high panel, 656.25 - 56 = 600.25, so the value doesn't
  // depend on how many rows were showing.
  EXPECT_EQ(originToRemember(m, frame, Point{10, 656.25}), (Origin{380, 600.25}));
}

}  // namespace
}  // namespace quorvel_app::launcher
