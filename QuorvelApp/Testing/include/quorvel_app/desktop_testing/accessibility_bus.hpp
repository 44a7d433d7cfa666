#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"

namespace quorvel_app::desktop_testing {

// A private D-Bus session bus with the accessibility bus launcher on it, so that programs started afterwards with
// `busAddress()` as DBUS_SESSION_BUS_ADDRESS publish their widgets over AT-SPI. The socket lives in `folder`; the
// buses, and every daemon they activated, stop with this object.
class AccessibilityBus {
 public:
  AccessibilityBus(const std::filesystem::path& folder, const std::vector<std::string>& environment);
  ~AccessibilityBus();
  AccessibilityBus(const AccessibilityBus&) = delete;
  AccessibilityBus& operator=(const AccessibilityBus&) = delete;

  // The session bus address, or "" when the bus or the launcher could not start.
  const std::string& busAddress() const { return address_; }
  // The accessibility bus the launcher runs, where AT-SPI clients talk to the programs.
  const std::string& accessibilityAddress() const { return accessibilityAddress_; }
  bool ready() const { return !address_.empty(); }

 private:
  std::optional<Child> session_;
  std::optional<Child> launcher_;
  std::string address_;
  std::string accessibilityAddress_;
};

}  // namespace quorvel_app::desktop_testing
