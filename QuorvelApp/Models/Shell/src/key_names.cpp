/*
 * Translates between key codes, key names and the text shown for hotkeys and shortcuts. Three
 * tables hold the names; name and keyCode search them in the same order, one by code and the other
 * by text. Hotkey text spells out modifier bits, while shortcutText rewrites the command glyph
 * inside ready-made text for platforms other than the Mac.
 */
#include "quorvel_app/shell/key_names.hpp"

#include <unordered_map>

namespace quorvel_app {
namespace {

// macOS virtual key codes of the ANSI layout.
const std::unordered_map<std::int64_t, std::string>& lettersAndDigits() {
  // Code 0 is the letter A, so zero cannot stand for "no key".
  static const std::unordered_map<std::int64_t, std::string> table{
      {0, "A"},  {11, "B"}, {8, "C"},  {2, "D"},  {14, "E"}, {3, "F"},  {5, "G"},  {4, "H"},  {34, "I"},
      {38, "J"}, {40, "K"}, {37, "L"}, {46, "M"}, {45, "N"}, {31, "O"}, {35, "P"}, {12, "Q"}, {15, "R"},
      {1, "S"},  {17, "T"}, {32, "U"}, {9, "V"},  {13, "W"}, {7, "X"},  {16, "Y"}, {6, "Z"},  {29, "0"},
      {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {23, "5"}, {22, "6"}, {26, "7"}, {28, "8"}, {25, "9"},
  };
  return table;
}

const std::unordered_map<std::int64_t, std::string>& namedKeys() {
  static const std::unordered_map<std::int64_t, std::string> table{
      {36, "Return"}, {48, "Tab"}, {49, "Space"}, {53, "Escape"}, {123, "←"}, {124, "→"}, {125, "↓"}, {126, "↑"},
  };
  return table;
}

const std::unordered_map<std::int64_t, std::string>& functionKeys() {
  static const std::unordered_map<std::int64_t, std::string> table{
      {122, "F1"}, {120, "F2"}, {99, "F3"},  {118, "F4"},  {96, "F5"},   {97, "F6"},
      {98, "F7"},  {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
  };
  return table;
}

constexpr std::string_view kCommandGlyph = "⌘";

std::string_view shortcutModifier(ShortcutPlatform platform) {
  return platform == ShortcutPlatform::mac ? kCommandGlyph : std::string_view("Ctrl+");
}

}  // namespace

std::string KeyNames::name(std::int64_t keyCode) {
  for (const auto* table : {&lettersAndDigits(), &namedKeys(), &functionKeys()}) {
    if (auto found = table->find(keyCode); found != table->end()) return found->second;
  }
  // An unlisted code still gets a label, 200 becoming "Key200", but keyCode does not read that
  // form back.
  return "Key" + std::to_string(keyCode);
}

std::optional<std::int64_t> KeyNames::keyCode(std::string_view keyName) {
  for (const auto* table : {&lettersAndDigits(), &namedKeys(), &functionKeys()}) {
    // Scans by value, since the tables are keyed by code; the match is exact, so "a" finds
    // nothing.
    for (const auto& [code, text] : *table) {
      if (text == keyName) return code;
    }
  }
  return std::nullopt;
}

std::string KeyNames::display(std::int64_t keyCode, std::int64_t modifiers) {
  std::string out;
  // The order is fixed: shift and command with code 49 give "⇧⌘Space".
  if ((modifiers & modifier::control) != 0) out += "⌃";
  if ((modifiers & modifier::option) != 0) out += "⌥";
  if ((modifiers & modifier::shift) != 0) out += "⇧";
  if ((modifiers & modifier::command) != 0) out += "⌘";
  return out + name(keyCode);
}

std::string KeyNames::hotkeyText(const HotkeySpec& spec, ShortcutPlatform platform) {
  if (platform == ShortcutPlatform::mac) return display(spec);
  std::string out;
  // In this form shift and command with code 49 give "Shift+Super+Space".
  if ((spec.modifiers & modifier::control) != 0) out += "Ctrl+";
  if ((spec.modifiers & modifier::option) != 0) out += "Alt+";
  if ((spec.modifiers & modifier::shift) != 0) out += "Shift+";
  if ((spec.modifiers & modifier::command) != 0) out += "Super+";
  return out + name(spec.keyCode);
}

std::string KeyNames::shortcut(std::string_view key, ShortcutPlatform platform) {
  return std::string(shortcutModifier(platform)) + std::string(key);
}

std::string KeyNames::shortcutText(std::string_view text, ShortcutPlatform platform) {
  const std::string_view modifier = shortcutModifier(platform);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // The glyph takes three bytes in UTF-8, so a match skips all three: "⌘K" becomes "Ctrl+K".
    // Other text is copied byte by byte, which cannot produce a false match because no UTF-8
    // character begins inside another.
    if (text.substr(at, kCommandGlyph.size()) == kCommandGlyph) {
      out += modifier;
      at += kCommandGlyph.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace quorvel_app
