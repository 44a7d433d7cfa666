#pragma once
// Recorded hot keys are stored as macOS virtual key codes and Carbon modifier masks; this turns a Qt
// key press into that form. ⌘ is the Super (Meta) key, ⌥ Alt, ⌃ Control, ⇧ Shift.

#include <cstdint>
#include <optional>

#include <Qt>

namespace quorvel_app::settings_views {

// The macOS key code of a Qt key (shifted symbols map to their unshifted key); nothing for keys
// without a counterpart.
std::optional<std::int64_t> macKeyCodeForQtKey(int qtKey);

std::int64_t carbonMaskFor(Qt::KeyboardModifiers modifiers);

}  // namespace quorvel_app::settings_views
