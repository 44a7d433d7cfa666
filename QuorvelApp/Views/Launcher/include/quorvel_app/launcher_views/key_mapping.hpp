#pragma once
// Qt key presses as the launcher's field commands and ⌘ keys. On Linux the panel's ⌘ is Ctrl alone (the global
// hot key keeps Super for ⌘).

#include <optional>

#include <Qt>

#include "quorvel_app/launcher/surface.hpp"

namespace quorvel_app::launcher_views {

// The field command of an unmodified editing key (Shift only for Tab and Return), or nothing.
std::optional<launcher::FieldCommand> fieldCommandFor(int key, Qt::KeyboardModifiers modifiers);

// A key with Ctrl held, as the panel's key equivalent; nothing without Ctrl. `exactlyCommand` is false when any
// other modifier (or the keypad) is held too.
std::optional<launcher::KeyEquivalent> keyEquivalentFor(int key, Qt::KeyboardModifiers modifiers);

}  // namespace quorvel_app::launcher_views
