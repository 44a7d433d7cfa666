#pragma once
// The user settings as "settings.get" answers them and "settings.set" takes them, with their parts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app {

// A global hot key: a macOS virtual key code and a Carbon modifier mask (⌘ 0x100, ⇧ 0x200, ⌥ 0x800, ⌃ 0x1000).
struct HotkeySpec {
  std::int64_t keyCode = 49;
  std::int64_t modifiers = 0x800;

  static HotkeySpec fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;
  friend bool operator==(const HotkeySpec&, const HotkeySpec&) = default;
};

// The remembered top-left corner of the launcher panel. NaN never compares equal.
struct Origin {
  double x = 0;
  double y = 0;

  static Origin fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;
  friend bool operator==(const Origin&, const Origin&) = default;
};

enum class WindowPosition { pointerScreen, mainScreen, remember };
enum class Appearance { system, light, dark };

std::optional<WindowPosition> windowPositionFromRaw(std::string_view raw);
std::string_view rawValue(WindowPosition position);
std::optional<Appearance> appearanceFromRaw(std::string_view raw);
std::string_view rawValue(Appearance appearance);

struct Settings {
  std::int64_t version = 1;
  HotkeySpec hotkey;
  bool launchAtLogin = false;
  bool showMenuBarIcon = true;
  bool switchToAsciiInput = false;
  bool clearOnHide = false;
  WindowPosition windowPosition = WindowPosition::pointerScreen;
  std::optional<Origin> rememberedOrigin;
  std::int64_t maxResults = 8;
  Appearance appearance = Appearance::system;
  bool showActionHint = true;
  bool sounds = true;
  std::vector<std::string> extraScanRoots;
  std::vector<std::string> disabledBuiltinRoots;
  std::vector<std::string> enabledDangerousSystemItems;
  std::vector<std::string> disabledSystemItems;
  std::string terminalApp;
  bool onboardingDone = false;
  std::optional<bool> accountEntryHidden;
  std::optional<bool> autoCheckUpdates;
  std::optional<std::int64_t> lastUpdateCheckMs;

  static Settings fromJson(const nlohmann::json& value);
  // All 21 keys, the four optional ones left out while absent.
  nlohmann::json toJson() const;
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace quorvel_app
