#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace quorvel_app::desktop_testing {

// The top-level windows of a display as a window manager sees them, for a sandbox that runs none: which of them
// show, and the close its close button sends.
class XWindows {
 public:
  // Connects to `display` (":N"); never ready when it cannot.
  explicit XWindows(const std::string& display);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  bool ready() const { return connection_ != nullptr; }

  // The viewable top-level windows whose title (_NET_WM_NAME) contains `title`, bottom first.
  std::vector<std::uint32_t> showing(std::string_view title) const;
  // Whether the window still exists and is viewable.
  bool isShowing(std::uint32_t window) const;
  // The close button's WM_DELETE_WINDOW message, sent the way a window manager sends it. False when the window
  // does not take that message (a window manager would kill its program instead) or the message cannot go out.
  bool sendClose(std::uint32_t window) const;

 private:
  std::uint32_t atom(std::string_view name) const;
  std::string title(std::uint32_t window) const;
  bool takesClose(std::uint32_t window) const;

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t root_ = 0;
};

}  // namespace quorvel_app::desktop_testing
