#pragma once

#include <optional>
#include <string>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/desktop_tools.hpp"

namespace quorvel_app::desktop_testing {

// The program's widgets, found by accessible name below one showing element (a window) or, with no scope,
// anywhere, and clicked at their centres. The waits give up after waitFor's default limit.
class Widgets {
 public:
  Widgets(const AccessibilityReader& reader, const DesktopTools& tools, std::string scope = {});

  // The element as it shows now, or nothing.
  std::optional<AccessibleElement> find(const std::string& name) const;
  // The element once it shows, or nothing when it does not in time.
  std::optional<AccessibleElement> showing(const std::string& name) const;
  // The element once it shows enabled, or nothing when it does not in time.
  std::optional<AccessibleElement> showingEnabled(const std::string& name) const;
  // Clicks the element's centre once it shows enabled; false when it does not.
  bool click(const std::string& name) const;
  // Whether the element's text becomes `text` in time.
  bool textBecomes(const std::string& name, const std::string& text) const;

 private:
  const AccessibilityReader& reader_;
  const DesktopTools& tools_;
  std::string scope_;
};

}  // namespace quorvel_app::desktop_testing
