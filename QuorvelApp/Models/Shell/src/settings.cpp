/*
 * Converts the app's settings to and from JSON. Decoding builds a whole Settings value or throws,
 * with the nested hotkey and origin decoded by their own types. The two enums travel as text
 * through lookup tables that serve both directions, so reading and writing cannot drift apart. The
 * key names, by contrast, are spelled out in both fromJson and toJson and must be changed
 * together.
 */
#include "quorvel_app/shell/settings.hpp"

#include <array>
#include <utility>

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {
namespace {

// These texts are the stored form of the enum. Changing one makes Settings::fromJson reject JSON
// written with the old text.
constexpr std::array<std::pair<WindowPosition, std::string_view>, 3> kPositions{{
    {WindowPosition::pointerScreen, "pointer_screen"},
    {WindowPosition::mainScreen, "main_screen"},
    {WindowPosition::remember, "remember"},
}};

constexpr std::array<std::pair<Appearance, std::string_view>, 3> kAppearances{{
    {Appearance::system, "system"},
    {Appearance::light, "light"},
    {Appearance::dark, "dark"},
}};

template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view raw) {
  // The match is exact and case-sensitive: "dark" gives Appearance::dark, while "Dark" runs off
  // the end and gives nullopt.
  for (const auto& [value, text] : table) {
    if (text == raw) return value;
  }
  return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view toRaw(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [candidate, text] : table) {
    if (candidate == value) return text;
  }
  // Reached only by an enumerator that has no row in its table. toJson would then write an empty
  // string, which fromRaw finds in no row, so a new enumerator needs its row as well.
  return {};
}

}  // namespace

std::optional<WindowPosition> windowPositionFromRaw(std::string_view raw) { return fromRaw(kPositions, raw); }
std::string_view rawValue(WindowPosition position) { return toRaw(kPositions, position); }
std::optional<Appearance> appearanceFromRaw(std::string_view raw) { return fromRaw(kAppearances, raw); }
std::string_view rawValue(Appearance appearance) { return toRaw(kAppearances, appearance); }

HotkeySpec HotkeySpec::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "hotkey");
  // Both integers are taken as they come; no range is checked here.
  return HotkeySpec{requireInt(obj, "key_code"), requireInt(obj, "modifiers")};
}

// nlohmann turns a braced list of pairs that start with a string into an object, so this is
// {"key_code":…,"modifiers":…} and not an array of arrays.
nlohmann::json HotkeySpec::toJson() const { return {{"key_code", keyCode}, {"modifiers", modifiers}}; }

Origin Origin::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "remembered_origin");
  return Origin{requireDouble(obj, "x"), requireDouble(obj, "y")};
}

nlohmann::json Origin::toJson() const { return {{"x", x}, {"y", y}}; }

Settings Settings::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "settings");
  // The fields are filled into a local value, so a throw halfway leaves the caller without a
  // half-read Settings.
  Settings s;
  // The version is carried as plain data. No step below branches on it, so the same keys are read
  // whatever its number is.
  s.version = requireInt(obj, "version");
  s.hotkey = HotkeySpec::fromJson(requireObject(obj, "hotkey"));
  s.launchAtLogin = requireBool(obj, "launch_at_login");
  s.showMenuBarIcon = requireBool(obj, "show_menu_bar_icon");
  s.switchToAsciiInput = requireBool(obj, "switch_to_ascii_input");
  s.clearOnHide = requireBool(obj, "clear_on_hide");
  auto position = windowPositionFromRaw(requireString(obj, "window_position"));
  // An unknown text fails the whole decode instead of falling back to a default position;
  // appearance follows the same rule.
  if (!position) throw DecodeFailure("window_position: unknown value");
  s.windowPosition = *position;
  // A missing key and an explicit null both leave the origin unset. Any other value goes to
  // Origin::fromJson.
  if (auto found = obj.find("remembered_origin"); found != obj.end() && !found->is_null()) {
    s.rememberedOrigin = Origin::fromJson(*found);
  }
  s.maxResults = requireInt(obj, "max_results");
  auto appearance = appearanceFromRaw(requireString(obj, "appearance"));
  if (!appearance) throw DecodeFailure("appearance: unknown value");
  s.appearance = *appearance;
  s.showActionHint = requireBool(obj, "show_action_hint");
  s.sounds = requireBool(obj, "sounds");
  s.extraScanRoots = requireStringList(obj, "extra_scan_roots");
  s.disabledBuiltinRoots = requireStringList(obj, "disabled_builtin_roots");
  s.enabledDangerousSystemItems = requireStringList(obj, "enabled_dangerous_system_items");
  s.disabledSystemItems = requireStringList(obj, "disabled_system_items");
  s.terminalApp = requireString(obj, "terminal_app");
  s.onboardingDone = requireBool(obj, "onboarding_done");
  s.accountEntryHidden = optionalBool(obj, "account_entry_hidden");
  s.autoCheckUpdates = optionalBool(obj, "auto_check_updates");
  s.lastUpdateCheckMs = optionalInt(obj, "last_update_check_ms");
  return s;
}

nlohmann::json Settings::toJson() const {
  nlohmann::json out = {
      {"version", version},
      {"hotkey", hotkey.toJson()},
      {"launch_at_login", launchAtLogin},
      {"show_menu_bar_icon", showMenuBarIcon},
      {"switch_to_ascii_input", switchToAsciiInput},
      {"clear_on_hide", clearOnHide},
      {"window_position", rawValue(windowPosition)},
      {"max_results", maxResults},
      {"appearance", rawValue(appearance)},
      {"show_action_hint", showActionHint},
      {"sounds", sounds},
      {"extra_scan_roots", extraScanRoots},
      {"disabled_builtin_roots", disabledBuiltinRoots},
      {"enabled_dangerous_system_items", enabledDangerousSystemItems},
      {"disabled_system_items", disabledSystemItems},
      {"terminal_app", terminalApp},
      {"onboarding_done", onboardingDone},
  };
  // Unset optionals are left out rather than written as null or as a made-up value, so a missing
  // origin does not come back as the point 0, 0.
  if (rememberedOrigin) out["remembered_origin"] = rememberedOrigin->toJson();
  if (accountEntryHidden) out["account_entry_hidden"] = *accountEntryHidden;
  if (autoCheckUpdates) out["auto_check_updates"] = *autoCheckUpdates;
  if (lastUpdateCheckMs) out["last_update_check_ms"] = *lastUpdateCheckMs;
  return out;
}

}  // namespace quorvel_app
