/*
 * Centres a toast across the visible area of the first screen whose frame holds the mouse, or else
 * of the main screen; with neither there is no result.
 */
#include "quorvel_app/kit/toast_placement.hpp"

namespace quorvel_app::kit {

std::optional<ScreenRect> toastFrame(double width, double height, double mouseX, double mouseY,
                                     const std::vector<ScreenArea>& screens, std::optional<ScreenArea> mainScreen,
                                     double topFraction) {
  std::optional<ScreenArea> chosen;
  for (const auto& screen : screens) {
    if (screen.frame.contains(mouseX, mouseY)) {
      chosen = screen;
      break;
    }
  }
  if (!chosen) chosen = mainScreen;
  if (!chosen) return std::nullopt;
  const ScreenRect& visible = chosen->visible;
  // A visible area from 25 with height 800 and a fraction of 0.1 gives 105.
  const double top = visible.y + visible.height * topFraction;
  return ScreenRect{visible.x + visible.width / 2 - width / 2, top, width, height};
}

}  // namespace quorvel_app::kit
