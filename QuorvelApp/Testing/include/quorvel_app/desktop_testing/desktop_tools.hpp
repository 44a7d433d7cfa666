#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel_app::desktop_testing {

// The desktop's command-line tools (xdotool for input and windows, import for screenshots, xclip, dbus-send), run
// one at a time inside a sandbox, each to its end.
class DesktopTools {
 public:
  // Tools run with exactly `environment`; what they print goes to a file in `folder`.
  DesktopTools(std::vector<std::string> environment, std::filesystem::path folder);

  // Runs argv[0] (found on PATH), killed when it still runs after `limit`; answers what it printed.
  std::string run(const std::vector<std::string>& argv,
                  std::chrono::milliseconds limit = std::chrono::seconds(15)) const;
  std::string xdotool(const std::vector<std::string>& arguments) const;

  // The ids of the windows of process `pid` that show.
  std::vector<std::string> visibleWindows(pid_t pid) const;
  // The id of the first showing window titled `title`, or "".
  std::string visibleWindow(const std::string& title) const;
  // The same once such a window shows; "" when none does in time.
  std::string waitForWindow(const std::string& title) const;

  // True once `window` has the keyboard (the X input focus), false when it does not get it in time. Keys meant
  // for a window that has just shown wait for this: a window manager gives the focus some time after the map.
  bool waitForKeyboard(const std::string& window) const;

  // A left click at a point of the screen; without a window manager that is the root window's coordinates.
  void clickAt(int x, int y) const;
  // Saves `window` (the whole screen by default) as `name` below the screenshots folder, replacing an older one;
  // answers the file's path (no file there when import failed).
  std::filesystem::path screenshot(const std::filesystem::path& name, const std::string& window = "root") const;

 private:
  std::vector<std::string> environment_;
  std::filesystem::path output_;
};

}  // namespace quorvel_app::desktop_testing
