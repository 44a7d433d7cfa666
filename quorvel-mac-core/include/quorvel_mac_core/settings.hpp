// The user's settings: one record in memory and in settings.json.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/paths.hpp"

namespace quorvel_mac_core::settings {

// The largest settings.json read and written, as for the other small files read whole (the update manifest, the
// app's own Info.plist): twenty scan roots of the longest path take 80 KB. A larger file is set aside unread.
inline constexpr std::size_t kMaxFileBytes = 1 << 20;

// Carbon modifier bits.
inline constexpr std::uint32_t kCmdKey = 0x100;
inline constexpr std::uint32_t kShiftKey = 0x200;
inline constexpr std::uint32_t kOptionKey = 0x800;
inline constexpr std::uint32_t kControlKey = 0x1000;

struct HotkeySpec {
  std::uint16_t key_code = 0;
  std::uint32_t modifiers = 0;

  // Modifier glyphs (⌃⌥⇧⌘) followed by the key's name, e.g. "⌥Space".
  std::string display() const;
  // Reads {key_code, modifiers}; other members are ignored.
  static std::expected<HotkeySpec, std::string> from_json(const nlohmann::json& value);

  friend bool operator==(const HotkeySpec&, const HotkeySpec&) = default;
};

enum class WindowPosition { pointer_screen, main_screen, remember };
enum class Appearance { system, light, dark };

struct Origin {
  double x = 0;
  double y = 0;
  friend bool operator==(const Origin&, const Origin&) = default;
};

struct Settings {
  std::uint32_t version = 1;
  HotkeySpec hotkey;
  bool launch_at_login = false;
  bool show_menu_bar_icon = true;
  bool switch_to_ascii_input = true;
  bool clear_on_hide = false;
  WindowPosition window_position = WindowPosition::pointer_screen;
  std::optional<Origin> remembered_origin;
  std::uint32_t max_results = 8;
  Appearance appearance = Appearance::system;
  bool show_action_hint = true;
  bool sounds = false;
  std::vector<std::string> extra_scan_roots;
  std::vector<std::string> disabled_builtin_roots;
  std::vector<std::string> enabled_dangerous_system_items;
  std::vector<std::string> disabled_system_items;
  std::string terminal_app = "com.apple.Terminal";
  bool onboarding_done = false;
  bool account_entry_hidden = false;
  bool auto_check_updates = false;
  std::optional<std::int64_t> last_update_check_ms;

  friend bool operator==(const Settings&, const Settings&) = default;

  static Settings default_for(Mode mode);
  // The first broken rule, as invalid_argument with its sentence.
  Result<void> validate() const;

  // The strict reader (see the table of fields): wrong types, a null where none is allowed or a missing
  // required key refuse the whole record. The error is an English description.
  static std::expected<Settings, std::string> from_json(const nlohmann::json& value);
  // The record as a value tree (keys sorted); remembered_origin null when none, last_update_check_ms only when set.
  nlohmann::json to_json() const;
  // settings.json's text: pretty, members in declared order, with the final line feed.
  std::string file_text() const;

  struct Loaded;
  // Never fails: a missing file gives the defaults; an unreadable, damaged or too large (over kMaxFileBytes) one
  // the defaults and a message saying which.
  static Loaded load(const std::filesystem::path& path, Mode mode);
  // Validates, then replaces the file atomically with file_text(), or with the compact text when that would pass
  // kMaxFileBytes; a compact text longer than that too is refused and nothing written.
  Result<void> save(const std::filesystem::path& path) const;
};

struct Settings::Loaded {
  Settings settings;
  std::optional<std::string> message;
};

}  // namespace quorvel_mac_core::settings
