/*
 * Gives a test a folder, an X display and, on request, an accessibility bus of its own, and builds
 * the environment that points programs at them. The constructor starts the display server;
 * startAccessibility() adds the bus afterwards, and an environment() taken before that lacks the
 * bus entries.
 */
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"

namespace quorvel_app::desktop_testing {

namespace fs = std::filesystem;

DesktopSandbox::DesktopSandbox(fs::path root) : root_(std::move(root)) {
  fs::remove_all(root_);
  fs::create_directories(root_ / "home");
  fs::create_directories(root_ / "runtime");
  // XDG requires the runtime directory to be accessible to its owner alone.
  fs::permissions(root_ / "runtime", fs::perms::owner_all);
  xvfb_.emplace(root_ / "xvfb.log");
}

// Accessibility goes first because it was started with this display in its environment. The folder
// goes last, and a failed removal does not throw.
DesktopSandbox::~DesktopSandbox() {
  accessibility_.reset();
  xvfb_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string DesktopSandbox::display() const { return xvfb_->ready() ? ":" + xvfb_->displayNumber() : std::string(); }

std::vector<std::string> DesktopSandbox::environment() const {
  const fs::path home = root_ / "home";
  std::vector<std::string> entries{"DISPLAY=" + display(),
                                   "QT_QPA_PLATFORM=xcb",
                                   "HOME=" + home.string(),
                                   "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                   "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                   "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
                                   "PATH=/usr/bin:/bin",
                                   "LANG=C.UTF-8"};
  if (const std::string bus = sessionBus(); !bus.empty()) {
    entries.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    entries.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    entries.push_back("QUORVEL_ACCESSIBLE_IDS=1");
  }
  return entries;
}

bool DesktopSandbox::startAccessibility() {
  if (display().empty()) return false;
  // environment() runs while accessibility_ is still empty, so it carries no bus address here. A
  // start that failed stays in place and is not repeated by a later call.
  if (!accessibility_) accessibility_.emplace(root_ / "runtime", environment());
  return accessibility_->ready();
}

std::string DesktopSandbox::sessionBus() const { return accessibility_ ? accessibility_->busAddress() : std::string(); }

std::string DesktopSandbox::accessibilityBus() const {
  return accessibility_ && accessibility_->ready() ? accessibility_->accessibilityAddress() : std::string();
}

}  // namespace quorvel_app::desktop_testing
