/*
 * Guesses from the text of a target which platform it belongs to. The rules run top to bottom and
 * the first match wins, so their order is part of the result; nothing is looked up on disk.
 */
#include <algorithm>
#include <cctype>

#include "quorvel_core/normalize.hpp"
#include "quorvel_sync/record.hpp"

namespace quorvel_sync::record {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }
bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Only ASCII letters matter to the rules, so an ASCII lower-case form serves.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// "C:" and "C:\x" count as drives, "C:x" does not. The check against 0x7f keeps locale-dependent
// letters out.
bool is_drive(std::string_view t) {
  if (t.size() < 2 || !std::isalpha(static_cast<unsigned char>(t[0])) || static_cast<unsigned char>(t[0]) > 0x7f ||
      t[1] != ':') {
    return false;
  }
  return t.size() == 2 || t[2] == '/' || t[2] == '\\';
}

// Two "%" with at least one character between them.
bool has_variable_reference(std::string_view t) {
  std::size_t open = t.find('%');
  while (open != std::string_view::npos) {
    std::size_t close = t.find('%', open + 1);
    if (close == std::string_view::npos) return false;
    if (close > open + 1) return true;
    // The closing "%" may open the next pair: in "%%A%" the first two are adjacent, so the search
    // goes on from the second and finds "A".
    open = close;
  }
  return false;
}

}  // namespace

TargetClass classify_target(std::string_view target) {
  const std::string_view t = quorvel_core::trim_white_space(target);
  const std::string l = lower(t);
  // Mac forms come first, so "C:/x.app/y" is mac in spite of its drive letter.
  if (starts_with(l, "shortcuts://") || starts_with(t, "/Applications/") || starts_with(t, "~/") ||
      ends_with(l, ".app") || ends_with(l, ".app/") || l.find(".app/") != std::string::npos) {
    return TargetClass::mac;
  }
  if (starts_with(l, "ms-settings:") || starts_with(l, "shell:") || starts_with(t, "\\\\")) return TargetClass::windows;
  if (is_drive(t) || has_variable_reference(t)) return TargetClass::windows;
  for (const char* suffix : {".exe", ".lnk", ".bat", ".cmd"}) {
    if (ends_with(l, suffix)) return TargetClass::windows;
  }
  for (const char* prefix : {"http://", "https://", "ftp://", "ftps://", "mailto:"}) {
    if (starts_with(l, prefix)) return TargetClass::portable;
  }
  // A leading slash is tested this late, after the suffixes, so "/x/a.exe" has already been taken
  // as windows.
  if (starts_with(t, "/")) return TargetClass::mac;
  if (t.find('\\') != std::string_view::npos) return TargetClass::windows;
  return TargetClass::unknown;
}

}  // namespace quorvel_sync::record
