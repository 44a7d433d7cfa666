/*
 * Turns a row count, a message flag and the screens into the panel's numbers: how many rows show,
 * how tall the panel is, where its parts go and where it stands. Nothing is kept between calls.
 * layoutFor takes its height from panelHeight and then walks the parts from the top down, so both
 * must add up the same terms. Parts are measured downward inside the panel while screen frames
 * grow upward, so a panel's top edge is maxY.
 */
#include "quorvel_app/launcher/geometry.hpp"

#include <algorithm>

namespace quorvel_app::launcher {

// A negative maxResults shows no rows, and a count or setting above kMaxRows is cut to it; 3 items
// with a limit of 2 give 2.
int visibleRowCount(std::size_t count, std::int64_t maxResults) {
  const std::int64_t limit = std::clamp<std::int64_t>(maxResults, 0, kMaxRows);
  return static_cast<int>(
      std::min<std::int64_t>(static_cast<std::int64_t>(std::min<std::size_t>(count, kMaxRows)), limit));
}

double listHeight(const LauncherMetrics& m, int n) {
  // Without this, zero rows would come out as minus one spacing.
  if (n <= 0) return 0;
  return n * m.rowHeight + (n - 1) * m.rowSpacing;
}

double panelHeight(const LauncherMetrics& m, int n, bool messageShown) {
  const double message = messageShown ? m.padding + kInfoBarHeight : 0;
  if (n <= 0) return messageShown ? m.inputHeight + kSeparatorHeight + message : m.inputHeight;
  return m.inputHeight + kSeparatorHeight + message + listHeight(m, n) + m.padding;
}

PanelLayout layoutFor(const LauncherMetrics& m, int n, bool messageShown) {
  PanelLayout out;
  out.height = panelHeight(m, n, messageShown);
  out.searchIcon = {m.s4, (m.inputHeight - 20) / 2, 20, 20};
  out.textLeft = m.s4 + 20 + m.s3;
  // True only for the collapsed panel, with neither rows nor a message, where the height equals
  // the input height.
  out.separatorHidden = m.inputHeight >= out.height;
  out.separator = {0, m.inputHeight, m.width, kSeparatorHeight};
  double y = m.inputHeight + kSeparatorHeight;
  if (messageShown) {
    out.infoBar = Rect{m.padding, y + m.padding, m.width - 2 * m.padding, kInfoBarHeight};
    y += kInfoBarHeight + m.padding;
  }
  out.list = {m.padding, y, m.width - 2 * m.padding, listHeight(m, n)};
  return out;
}

// The height is subtracted too, because the origin moves to the opposite edge: with axis 100, y 10
// and height 20 become y 70, and a second flip restores 10.
Rect flipVertically(const Rect& r, double axis) { return {r.x, axis - r.y - r.height, r.width, r.height}; }
Point flipVertically(const Point& p, double axis) { return {p.x, axis - p.y}; }

Rect keepTopLeft(const Rect& old, double width, double height) {
  return {old.minX(), old.maxY() - height, width, height};
}

namespace {

std::optional<Screen> pointerScreen(const PlacementInput& in) {
  for (const auto& s : in.screens) {
    if (s.frame.contains(in.pointer)) return s;
  }
  return in.mainScreen;
}

}  // namespace

std::optional<Rect> placePanel(const LauncherMetrics& m, const PlacementInput& in, double height) {
  std::optional<Screen> screen;
  switch (in.position) {
    case WindowPosition::remember:
      if (in.rememberedOrigin) {
        const Origin o = *in.rememberedOrigin;
        // One unit inside the top-left corner, so a remembered place counts only while some
        // screen's visible area still holds that corner; otherwise the pointer's screen is used.
        const Point probe{o.x + 1, o.y + m.inputHeight - 1};
        for (const auto& s : in.screens) {
          if (s.visibleFrame.contains(probe)) return Rect{o.x, o.y + m.inputHeight - height, m.width, height};
        }
      }
      screen = pointerScreen(in);
      break;
    case WindowPosition::mainScreen:
      screen = in.screens.empty() ? in.mainScreen : std::optional<Screen>(in.screens.front());
      break;
    case WindowPosition::pointerScreen: screen = pointerScreen(in); break;
  }
  if (!screen) return std::nullopt;
  const Rect& v = screen->visibleFrame;
  const double top = v.maxY() - v.height * m.topFraction;
  return Rect{v.midX() - m.width / 2, top - height, m.width, height};
}

std::optional<Origin> originToRemember(const LauncherMetrics& m, const Rect& frame,
                                       const std::optional<Point>& shownTopLeft) {
  if (!shownTopLeft) return std::nullopt;
  if (frame.minX() == shownTopLeft->x && frame.maxY() == shownTopLeft->y) return std::nullopt;
  // Leaving out the input height instead of the panel height makes the stored corner independent
  // of the rows shown; placePanel adds it back.
  return Origin{frame.minX(), frame.maxY() - m.inputHeight};
}

}  // namespace quorvel_app::launcher
