#pragma once
// Stored hot keys keep the macOS virtual key codes and Carbon modifier masks; this is where they become X11
// key symbols and modifier bits. ⌘ maps to Super (Mod4), ⌥ to Alt (Mod1), ⌃ to Control, ⇧ to Shift.

#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel_app::platform {

// The X11 keysym of a macOS virtual key code; nothing for a key without a counterpart here.
std::optional<std::uint32_t> keysymForMacKeyCode(std::int64_t keyCode);

// The X11 modifier bits (ShiftMask 1, ControlMask 4, Mod1Mask 8, Mod4Mask 64) of a Carbon mask; other bits
// of the mask are ignored, as the key names ignore them.
std::uint16_t x11ModifiersForCarbonMask(std::int64_t carbonMask);

// Every combination of the base modifiers with Caps Lock and Num Lock, so the hot key works whatever their state.
std::vector<std::uint16_t> lockVariants(std::uint16_t base, std::uint16_t numLockMask);

}  // namespace quorvel_app::platform
