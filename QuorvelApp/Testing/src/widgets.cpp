/*
 * Finds widgets by their accessible name within one scope, clicks them and waits for their text.
 * Nothing is remembered between calls: each look asks the reader afresh, and waiting means that
 * waitFor() repeats find() until the element is as wanted.
 */
#include "quorvel_app/desktop_testing/widgets.hpp"

#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace quorvel_app::desktop_testing {

Widgets::Widgets(const AccessibilityReader& reader, const DesktopTools& tools, std::string scope)
    : reader_(reader), tools_(tools), scope_(std::move(scope)) {}

std::optional<AccessibleElement> Widgets::find(const std::string& name) const { return reader_.find(name, scope_); }

std::optional<AccessibleElement> Widgets::showing(const std::string& name) const {
  std::optional<AccessibleElement> found;
  waitFor([&] { return (found = find(name)).has_value(); });
  return found;
}

std::optional<AccessibleElement> Widgets::showingEnabled(const std::string& name) const {
  std::optional<AccessibleElement> found;
  waitFor([&] { return (found = find(name)) && found->enabled; });
  // After a timeout the last look may still hold a disabled element, which must not be returned.
  return found && found->enabled ? found : std::nullopt;
}

bool Widgets::click(const std::string& name) const {
  const auto target = showingEnabled(name);
  if (!target) return false;
  // The position comes from the same look that saw the element enabled. The true below means that
  // the click was sent, not that it had an effect.
  tools_.clickAt(target->extents.centreX(), target->extents.centreY());
  return true;
}

bool Widgets::textBecomes(const std::string& name, const std::string& text) const {
  return waitFor([&] {
    const auto field = find(name);
    return field && field->text == text;
  });
}

}  // namespace quorvel_app::desktop_testing
