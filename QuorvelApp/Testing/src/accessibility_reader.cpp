#include "quorvel_app/desktop_testing/accessibility_reader.hpp"

#include <atspi/atspi.h>
#include <stdlib.h>

#include <memory>

namespace quorvel_app::desktop_testing {

namespace {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, GObjectUnref>;

// Takes a string libatspi allocated; "" for none.
std::string take(gchar* text) {
  std::string copy = text ? text : "";
  g_free(text);
  return copy;
}

AccessibleElement describe(AtspiAccessible* node, AtspiStateSet* states) {
  AccessibleElement element;
  element.role = take(atspi_accessible_get_role_name(node, nullptr));
  element.description = take(atspi_accessible_get_description(node, nullptr));
  element.enabled = atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
  if (Ref<AtspiText> text{atspi_accessible_get_text_iface(node)}) {
    const gint length = atspi_text_get_character_count(text.get(), nullptr);
    element.text = take(atspi_text_get_text(text.get(), 0, length, nullptr));
  }
  if (Ref<AtspiComponent> component{atspi_accessible_get_component_iface(node)}) {
    if (AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr)) {
      element.extents = {rect->x, rect->y, rect->width, rect->height};
      g_free(rect);
    }
  }
  return element;
}

// Depth first through showing elements only: hidden pages and steps stay in the tree, with their own elements
// carrying the same names as those on screen.
std::optional<AccessibleElement> search(AtspiAccessible* node, std::string_view name, std::string_view within,
                                        bool inScope, bool applications) {
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    Ref<AtspiAccessible> child{atspi_accessible_get_child_at_index(node, i, nullptr)};
    if (!child) continue;
    Ref<AtspiStateSet> states{atspi_accessible_get_state_set(child.get())};
    // Applications carry no showing state of their own.
    if (!applications && !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) continue;
    const std::string childName = take(atspi_accessible_get_name(child.get(), nullptr));
    if (inScope && childName == name) return describe(child.get(), states.get());
    auto found = search(child.get(), name, within, inScope || childName == within, false);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace

AccessibilityReader::AccessibilityReader(const std::string& address) {
  // libatspi keeps the applications it met, on the first bus, for the life of the process, even across a restart.
  static bool connectedBefore = false;
  if (address.empty() || connectedBefore) return;
  connectedBefore = true;
  // Read before the session bus and the display, which libdbus and libatspi would look at otherwise.
  ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
  ready_ = atspi_init() == 0;
}

AccessibilityReader::~AccessibilityReader() {
  if (ready_) atspi_exit();
}

std::optional<AccessibleElement> AccessibilityReader::find(std::string_view name, std::string_view within) const {
  if (!ready_) return std::nullopt;
  Ref<AtspiAccessible> desktop{atspi_get_desktop(0)};
  if (!desktop) return std::nullopt;
  // States and extents change between looks; libatspi would otherwise answer from what it saw last time.
  atspi_accessible_clear_cache(desktop.get());
  return search(desktop.get(), name, within, within.empty(), true);
}

}  // namespace quorvel_app::desktop_testing
