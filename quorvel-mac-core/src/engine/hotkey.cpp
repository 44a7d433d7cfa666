/*
 * Finds out whether a hotkey is already taken by Spotlight or Alfred. Spotlight's shortcuts are
 * read from a property list, checked node by node and converted from Cocoa modifier flags to the
 * Carbon mask, so that they can be compared directly with the hotkey asked about. An entry of
 * unexpected shape is skipped rather than reported as an error.
 */
#include "engine/hotkey.hpp"

#include <plist/plist.h>

#include <cmath>
#include <limits>

#include "engine/hotkey_texts.hpp"
#include "plist/plist_read.hpp"

namespace quorvel_mac_core::hotkey {
namespace {

using settings::HotkeySpec;

// One number of "parameters". This libplist keeps every integer as 64 unsigned bits; a value past the signed
// range is a negative integer stored in two's complement, which counts as 0.
std::optional<std::uint64_t> read_number(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_UINT: {
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : v;
    }
    case PLIST_REAL: {
      double v = 0;
      plist_get_real_val(node, &v);
      // Converting a double outside the target's range is undefined, so NaN and negatives become 0
      // and values from 2^64 up become the maximum. Fractions are cut: 48.9 gives 48.
      if (std::isnan(v) || v <= 0) return 0;
      if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
      return static_cast<std::uint64_t>(v);
    }
    default: return std::nullopt;
  }
}

// Gives a shortcut only for an entry that is switched on and has at least three parameters. Index
// 1 is the key code and index 2 the modifier flags; index 0 is not read.
std::optional<HotkeySpec> read_entry(plist_t entry) {
  if (!entry || plist_get_node_type(entry) != PLIST_DICT) return std::nullopt;
  plist_t enabled = plist_dict_get_item(entry, "enabled");
  if (!enabled || plist_get_node_type(enabled) != PLIST_BOOLEAN) return std::nullopt;
  std::uint8_t on = 0;
  plist_get_bool_val(enabled, &on);
  if (!on) return std::nullopt;
  plist_t value = plist_dict_get_item(entry, "value");
  if (!value || plist_get_node_type(value) != PLIST_DICT) return std::nullopt;
  plist_t params = plist_dict_get_item(value, "parameters");
  if (!params || plist_get_node_type(params) != PLIST_ARRAY) return std::nullopt;
  if (plist_array_get_size(params) < 2) return std::nullopt;
  auto key = read_number(plist_array_get_item(params, 1));
  // Larger values would be cut by the 16-bit cast below and pass for another key: 65585 would
  // become 49.
  if (!key || *key >= 65536) return std::nullopt;
  if (plist_array_get_size(params) < 3) return std::nullopt;
  auto flags = read_number(plist_array_get_item(params, 2));
  if (!flags) return std::nullopt;
  return HotkeySpec{static_cast<std::uint16_t>(*key), cocoa_to_carbon(*flags)};
}

}  // namespace

nlohmann::json Conflict::to_json() const { return nlohmann::json{{"detail", detail}, {"owner", owner}}; }

// Each flag is tested by itself, so combinations add up: 0x120000 gives kCmdKey | kShiftKey.
std::uint32_t cocoa_to_carbon(std::uint64_t flags) {
  std::uint32_t mask = 0;
  if (flags & 0x100000) mask |= settings::kCmdKey;
  if (flags & 0x20000) mask |= settings::kShiftKey;
  if (flags & 0x80000) mask |= settings::kOptionKey;
  if (flags & 0x40000) mask |= settings::kControlKey;
  return mask;
}

std::vector<HotkeySpec> spotlight_hotkeys(const std::filesystem::path& home) {
  // `root` owns the whole tree and the nodes below are borrowed from it, so it has to outlive
  // them.
  const plist::Plist root = plist::read(home / "Library/Preferences/com.apple.symbolichotkeys.plist");
  const plist_t raw = root.get();
  if (!raw || plist_get_node_type(raw) != PLIST_DICT) return {};
  plist_t keys = plist_dict_get_item(raw, "AppleSymbolicHotKeys");
  if (!keys || plist_get_node_type(keys) != PLIST_DICT) return {};
  std::vector<HotkeySpec> out;
  for (const char* id : {"64", "65"}) {
    // A missing id yields a null node, which read_entry turns into no shortcut.
    if (auto shortcut = read_entry(plist_dict_get_item(keys, id))) out.push_back(*shortcut);
  }
  return out;
}

std::vector<Conflict> known_conflicts(const HotkeySpec& hotkey, const std::filesystem::path& home,
                                      const std::optional<HotkeySpec>& alfred_hotkey) {
  std::vector<Conflict> out;
  for (const auto& shortcut : spotlight_hotkeys(home)) {
    if (shortcut == hotkey) {
      out.push_back(Conflict{"Spotlight", texts::spotlight_detail(hotkey.display())});
      // Both Spotlight entries may hold the same shortcut; stopping at the first match reports it
      // once.
      break;
    }
  }
  if (alfred_hotkey && *alfred_hotkey == hotkey) {
    out.push_back(Conflict{"Alfred", texts::alfred_detail(hotkey.display())});
  }
  return out;
}

}  // namespace quorvel_mac_core::hotkey
