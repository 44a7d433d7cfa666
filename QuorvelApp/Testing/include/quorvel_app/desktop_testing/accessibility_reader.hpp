#pragma once

#include <optional>
#include <string>
#include <string_view>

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
};

// Reads the widgets that the programs of a sandbox publish on its accessibility bus. libatspi serves one bus for the
// life of a process, so a test program makes one reader, for one sandbox; any later reader is never ready.
class AccessibilityReader {
 public:
  // Connects this process to the accessibility bus at `address` (DesktopSandbox::accessibilityBus()).
  explicit AccessibilityReader(const std::string& address);
  ~AccessibilityReader();
  AccessibilityReader(const AccessibilityReader&) = delete;
  AccessibilityReader& operator=(const AccessibilityReader&) = delete;

  bool ready() const { return ready_; }

  // The first showing element whose accessible name is `name`, searched below the showing element named `within`
  // (a window, say) or, when that is empty, in every application. Nothing when no such element shows.
  std::optional<AccessibleElement> find(std::string_view name, std::string_view within = {}) const;

 private:
  bool ready_ = false;
};

}  // namespace quorvel_app::desktop_testing
