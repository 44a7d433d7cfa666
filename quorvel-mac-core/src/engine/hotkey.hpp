// Which other program already uses a hotkey: Spotlight (from the system's symbolic-hotkey preferences) and
// Alfred (whose hotkey the caller reads). Nothing is cached; every call reads afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/settings.hpp"

namespace quorvel_mac_core::hotkey {

struct Conflict {
  std::string owner;   // "Spotlight" or "Alfred"
  std::string detail;  // e.g. "Spotlight 当前使用 ⌘Space 唤出"

  nlohmann::json to_json() const;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};

// Cocoa modifier flags to the Carbon mask; bits other than the four modifiers are dropped.
std::uint32_t cocoa_to_carbon(std::uint64_t cocoa_flags);

// Spotlight's enabled shortcuts (ids 64 and 65, in that order) from
// <home>/Library/Preferences/com.apple.symbolichotkeys.plist; empty when it cannot be read.
std::vector<settings::HotkeySpec> spotlight_hotkeys(const std::filesystem::path& home);

// Spotlight's conflict (at most one) first, then Alfred's.
std::vector<Conflict> known_conflicts(const settings::HotkeySpec& hotkey, const std::filesystem::path& home,
                                      const std::optional<settings::HotkeySpec>& alfred_hotkey);

}  // namespace quorvel_mac_core::hotkey
