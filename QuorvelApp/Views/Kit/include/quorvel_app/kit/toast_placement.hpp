#pragma once
// Where the floating toast goes: on the screen under the mouse (else the main screen), horizontally centred in
// its visible area, its top edge `topFraction` of the visible height below the visible top. Screen coordinates
// grow downwards, as Qt's do.

#include <optional>
#include <vector>

namespace quorvel_app::kit {

struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenArea {
  ScreenRect frame;
  ScreenRect visible;  // without panels and docks
};

// None when no screen holds the mouse and there is no main screen: the toast keeps its previous frame.
std::optional<ScreenRect> toastFrame(double width, double height, double mouseX, double mouseY,
                                     const std::vector<ScreenArea>& screens, std::optional<ScreenArea> mainScreen,
                                     double topFraction);

}  // namespace quorvel_app::kit
