#pragma once
// The desktop a user runs the app on, for the end-to-end runs that need one: openbox as the window manager and,
// when asked, trayer as the system tray, on a sandbox's display. What the runs read of it comes from the X server
// through the desktop's tools (xprop, xwininfo, xdotool). A header, since only those tests use it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_tools.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace quorvel_app::desktop_testing {

enum class SystemTray { none, trayer };

class OpenboxDesktop {
 public:
  // Starts openbox, then the tray, with `environment` (a sandbox's), each logging into `folder`; ready once the
  // window manager has announced itself on the root window and the tray's panel shows.
  OpenboxDesktop(const std::vector<std::string>& environment, const std::filesystem::path& folder,
                 const DesktopTools& tools, SystemTray tray)
      : tools_(tools) {
    openbox_.emplace(std::vector<std::string>{"openbox"}, environment, folder / "openbox.log");
    if (!openbox_->started() || !waitFor([&] {
          return tools_.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        })) {
      failure_ = "openbox did not announce itself on the root window";
      return;
    }
    if (tray == SystemTray::none) return;
    // Now and then (about one start in thirty here) trayer never maps its panel, however long it is given; a fresh
    // start then does.
    constexpr int kTrayStarts = 3;
    for (int start = 0; start < kTrayStarts; ++start) {
      tray_.reset();
      tray_.emplace(
          std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--width", "10", "--height", "22"},
          environment, folder / "trayer.log");
      if (tray_->started() && waitFor(
                                  [&] {
                                    return !tools_.xdotool({"search", "--onlyvisible", "--class", "trayer"}).empty();
                                  },
                                  std::chrono::seconds(5))) {
        return;
      }
    }
    failure_ = "trayer's panel did not show in " + std::to_string(kTrayStarts) + " starts";
  }

  // Empty once ready, else what did not start.
  const std::string& failure() const { return failure_; }
  bool ready() const { return failure_.empty(); }

 private:
  const DesktopTools& tools_;
  std::optional<Child> openbox_;
  std::optional<Child> tray_;
  std::string failure_;
};

// A run of the real program on that desktop: openbox (and trayer, when asked) are up before the test starts, the
// program logs into log(), and the program a test keeps in app_ ends before the desktop does.
class OpenboxEndToEndTest : public ProgramEndToEndTest {
 protected:
  // `scope` as for ProgramEndToEndTest: the element the widgets are found below.
  OpenboxEndToEndTest(std::string name, Accessibility accessibility, std::string scope = {},
                      SystemTray tray = SystemTray::none)
      : ProgramEndToEndTest(std::move(name), accessibility, std::move(scope)), tray_(tray) {}

  void SetUp() override {
    ProgramEndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    desktop_.emplace(environment(), root(), tools(), tray_);
    ASSERT_TRUE(desktop_->ready()) << desktop_->failure() << ": " << readFile(root() / "openbox.log")
                                   << (tray_ == SystemTray::trayer ? readFile(root() / "trayer.log") : "");
  }
  void TearDown() override {
    app_.reset();
    desktop_.reset();
    ProgramEndToEndTest::TearDown();
  }

  std::filesystem::path log() const { return root() / "quorvel.log"; }
  // The widget of that name has the keyboard.
  bool focused(const std::string& name) const {
    const auto element = widgets().find(name);
    return element && element->focused;
  }

  std::optional<Child> app_;

 private:
  SystemTray tray_;
  std::optional<OpenboxDesktop> desktop_;
};

// The same with trayer beside openbox.
class OpenboxTrayEndToEndTest : public OpenboxEndToEndTest {
 protected:
  OpenboxTrayEndToEndTest(std::string name, Accessibility accessibility)
      : OpenboxEndToEndTest(std::move(name), accessibility, {}, SystemTray::trayer) {}
};

// What the X server tells about one window.
struct WindowState {
  bool viewable = false;
  int x = 0;  // on the screen
  int y = 0;
  int width = 0;
  std::string wmState;  // "Normal", "Iconic", or "" before a window manager set it
  bool hidden = false;  // _NET_WM_STATE_HIDDEN
};

inline WindowState windowState(const DesktopTools& tools, const std::string& window) {
  WindowState state;
  const std::string info = tools.run({"xwininfo", "-id", window});
  state.viewable = info.find("Map State: IsViewable") != std::string::npos;
  auto number = [&info](const std::string& label) {
    const auto at = info.find(label);
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + label.size()));
  };
  state.x = number("Absolute upper-left X: ");
  state.y = number("Absolute upper-left Y: ");
  state.width = number("Width: ");
  const std::string props = tools.run({"xprop", "-id", window, "WM_STATE", "_NET_WM_STATE"});
  if (const auto at = props.find("window state: "); at != std::string::npos) {
    const auto from = at + 14;
    state.wmState = props.substr(from, props.find('\n', from) - from);
  }
  state.hidden = props.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
  return state;
}

// The window of process `pid` that the tray holds, mapped or not, as a decimal id; "" when the tray holds none. Qt
// marks every window of its own for embedding, so the tray's window tree tells which one it took.
inline std::string trayIconWindow(const DesktopTools& tools, pid_t pid) {
  std::vector<std::string> own;
  std::istringstream ids(tools.xdotool({"search", "--pid", std::to_string(pid)}));
  for (std::string id; std::getline(ids, id);) {
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) own.push_back(id);
  }
  // The tree prints a window a line, indented below its parent: the tray's panel is the window of class "trayer".
  std::istringstream tree(tools.run({"xwininfo", "-root", "-tree"}));
  std::size_t trayDepth = std::string::npos;
  for (std::string line; std::getline(tree, line);) {
    const std::size_t depth = line.find("0x");
    if (depth == std::string::npos || line.find_first_not_of(' ') != depth) continue;
    if (trayDepth != std::string::npos && depth <= trayDepth) trayDepth = std::string::npos;
    if (trayDepth == std::string::npos) {
      if (line.find("\"trayer\")") != std::string::npos) trayDepth = depth;
      continue;
    }
    const std::string id = std::to_string(std::stoul(line.substr(depth), nullptr, 16));
    if (std::find(own.begin(), own.end(), id) != own.end()) return id;
  }
  return {};
}

// The window that has the keyboard, as the window manager says (decimal id, as xdotool prints them).
inline std::string activeWindow(const DesktopTools& tools) {
  std::string id = tools.xdotool({"getactivewindow"});
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  return id;
}

}  // namespace quorvel_app::desktop_testing
