#pragma once
// Panel geometry in the launcher's own screen coordinates: origin at the bottom left of the primary screen, y
// growing upwards. A stored `remembered_origin` is in these coordinates, so it means the same on every platform;
// the views convert at the window-system edge.

#include <optional>
#include <vector>

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::launcher {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double maxX() const { return x + width; }
  double minY() const { return y; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  // Half-open on the far edges, as window systems test points.
  bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Screen {
  Rect frame;
  Rect visibleFrame;  // without panels and docks
};

// The launcher's sizes from the design tokens (built-in values as defaults).
struct LauncherMetrics {
  double width = 680;         // W
  double inputHeight = 56;    // Hin
  double padding = 8;         // P
  double rowSpacing = 4;      // S
  double topFraction = 0.25;  // F
  double rowHeight = 54;      // R
  double s2 = 8;
  double s3 = 12;
  double s4 = 16;
  double cornerRadius = 14;
  double fadeSeconds = 0.12;
};

inline constexpr double kInfoBarHeight = 36;
inline constexpr double kSeparatorHeight = 1;
inline constexpr int kMaxRows = 50;

// min(count, maxResults, 50), never negative.
int visibleRowCount(std::size_t count, std::int64_t maxResults);

double panelHeight(const LauncherMetrics& m, int visibleRows, bool messageShown);
double listHeight(const LauncherMetrics& m, int visibleRows);

// The frames of the panel's parts in the content view's flipped coordinates (y grows downwards).
struct PanelLayout {
  double height = 0;
  Rect searchIcon;
  double textLeft = 0;
  bool separatorHidden = true;
  Rect separator;
  std::optional<Rect> infoBar;  // present when a message is shown
  Rect list;
};

PanelLayout layoutFor(const LauncherMetrics& m, int visibleRows, bool messageShown);

// Between the launcher's coordinates and a window system whose y grows downwards from the primary screen's top:
// `axis` is the primary screen's bottom edge in the window system's coordinates. The same flip works both ways.
Rect flipVertically(const Rect& r, double axis);
Point flipVertically(const Point& p, double axis);

// The new frame that keeps `old`'s top-left corner with height `height`.
Rect keepTopLeft(const Rect& old, double width, double height);

struct PlacementInput {
  WindowPosition position = WindowPosition::pointerScreen;
  std::optional<Origin> rememberedOrigin;
  std::vector<Screen> screens;       // the first one carries the menu bar
  std::optional<Screen> mainScreen;  // the screen with the key window, if the system names one
  Point pointer;
};

// Where the panel goes on show; nothing keeps its current frame (no screen at all).
std::optional<Rect> placePanel(const LauncherMetrics& m, const PlacementInput& in, double height);

// The origin to remember on hide, or nothing when the panel was not moved since it was shown.
std::optional<Origin> originToRemember(const LauncherMetrics& m, const Rect& frame,
                                       const std::optional<Point>& shownTopLeft);

}  // namespace quorvel_app::launcher
