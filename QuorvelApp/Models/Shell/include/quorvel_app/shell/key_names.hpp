#pragma once
// The text a user sees for a key: a hot key as modifier glyphs in the order ⌃⌥⇧⌘, then the key's name (⌥Space);
// the app's own shortcuts (key caps, hints, menus, help texts) as the platform's users read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app {

// Who reads a shortcut: a Mac, where the app's shortcuts are ⌘ keys, or a Linux desktop, where the same
// shortcuts are Ctrl keys.
enum class ShortcutPlatform { mac, linuxDesktop };
#ifdef __APPLE__
inline constexpr ShortcutPlatform kShortcutPlatform = ShortcutPlatform::mac;
#else
inline constexpr ShortcutPlatform kShortcutPlatform = ShortcutPlatform::linuxDesktop;
#endif

// Carbon modifier bits of HotkeySpec::modifiers.
namespace modifier {
inline constexpr std::int64_t command = 0x100;
inline constexpr std::int64_t shift = 0x200;
inline constexpr std::int64_t option = 0x800;
inline constexpr std::int64_t control = 0x1000;
// A recorded hot key needs one of ⌘, ⌥ and ⌃; shift alone does not count.
inline constexpr std::int64_t required = command | option | control;
}  // namespace modifier

struct KeyNames {
  // The name of a macOS virtual key code; "Key" and the decimal code for a key without a name.
  static std::string name(std::int64_t keyCode);
  static std::string display(std::int64_t keyCode, std::int64_t modifiers);
  static std::string display(const HotkeySpec& spec) { return display(spec.keyCode, spec.modifiers); }
  // A hot key as the platform's users read it beside the app's own shortcuts: `display` on a Mac; on a Linux
  // desktop the modifiers' names in the same order, each followed by "+" (⌃ Ctrl, ⌥ Alt, ⇧ Shift, and ⌘ Super, the
  // key the hot key's grab takes for it), as "Ctrl+L" is written there.
  static std::string hotkeyText(const HotkeySpec& spec, ShortcutPlatform platform = kShortcutPlatform);
  // The key code of a name of the tables ("A", "7", "Space", "F1", "←"); nothing for any other text. The
  // platform's key grab uses it to map its own key names onto the stored key codes.
  static std::optional<std::int64_t> keyCode(std::string_view name);

  // The app's shortcuts are written as a Mac shows them ("⌘K", "⌘1 – ⌘9", "按 ⌘N 新建"); every key cap, hint, menu
  // and help text passes them through here, so a Linux desktop shows the key that works there ("Ctrl+K"). The
  // global hot key is not one of them: its ⌘ is the Super key and `display` keeps it.
  static std::string shortcut(std::string_view key, ShortcutPlatform platform = kShortcutPlatform);
  static std::string shortcutText(std::string_view text, ShortcutPlatform platform = kShortcutPlatform);
};

}  // namespace quorvel_app
