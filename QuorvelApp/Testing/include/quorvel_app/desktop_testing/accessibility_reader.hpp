#pragma once

#include <optional>
#include <string>
#include <string_view>

struct DBusConnection;

namespace quorvel_app::desktop_testing {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
};

// What AT-SPI tells about one showing element.
struct AccessibleElement {
  std::string role;
  std::string description;
  // The content of an editable or text element; empty for the rest (labels publish no text, only a description).
  std::string text;
  ScreenRect extents;
  bool enabled = false;
  bool checked = false;
  // Whether it has the keyboard.
  bool focused = false;
};

// Reads the widgets that the programs of a sandbox publish on its accessibility bus, asking them afresh at every look.
class AccessibilityReader {
 public:
  // Connects this process to the accessibility bus at `address` (DesktopSandbox::accessibilityBus()).
  explicit AccessibilityReader(const std::string& address);
  ~AccessibilityReader();
  AccessibilityReader(const AccessibilityReader&) = delete;
  AccessibilityReader& operator=(const AccessibilityReader&) = delete;

  bool ready() const { return connection_ != nullptr; }

  // The first showing element whose accessible name is `name`, searched below the showing element named `within`
  // (a window, say) or, when that is empty, in every application. Nothing when no such element shows.
  std::optional<AccessibleElement> find(std::string_view name, std::string_view within = {}) const;

 private:
  DBusConnection* connection_ = nullptr;
};

}  // namespace quorvel_app::desktop_testing
