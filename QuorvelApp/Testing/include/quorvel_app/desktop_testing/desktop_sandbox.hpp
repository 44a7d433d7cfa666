#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/accessibility_bus.hpp"
#include "quorvel_app/desktop_testing/xvfb_session.hpp"

namespace quorvel_app::desktop_testing {

// A fresh folder for one run of the real program: home/, a runtime/ only its owner may enter (as
// XDG_RUNTIME_DIR must be), and a private Xvfb logging to xvfb.log. Xvfb stops and the folder goes with this.
// On request it also runs a private session bus with the accessibility bus, for tests that read the program's
// widgets over AT-SPI.
class DesktopSandbox {
 public:
  explicit DesktopSandbox(std::filesystem::path root);
  ~DesktopSandbox();
  DesktopSandbox(const DesktopSandbox&) = delete;
  DesktopSandbox& operator=(const DesktopSandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // ":N", or "" when Xvfb could not start.
  std::string display() const;
  // DISPLAY, the xcb platform, HOME and the XDG folders inside the sandbox, a plain PATH and a UTF-8 locale; once
  // accessibility runs, also the session bus, Qt's switch that publishes widgets without a screen reader, and the
  // program's switch that publishes each control's identifier as its accessible name.
  std::vector<std::string> environment() const;

  // Starts the session and accessibility buses; start it before the programs whose widgets are to be read. False
  // when they cannot start.
  bool startAccessibility();
  // The session bus address, "" until accessibility runs.
  std::string sessionBus() const;
  // The accessibility bus address, for an AccessibilityReader; "" until accessibility runs.
  std::string accessibilityBus() const;

 private:
  std::filesystem::path root_;
  std::optional<XvfbSession> xvfb_;
  std::optional<AccessibilityBus> accessibility_;
};

}  // namespace quorvel_app::desktop_testing
