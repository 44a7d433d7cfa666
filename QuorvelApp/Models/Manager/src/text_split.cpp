/*
 * Trims and splits UTF-8 text for the fields of a command draft. Trimming decodes whole code
 * points, so wide spaces such as U+3000 are recognised, while splitting compares the bytes of
 * complete separators.
 */
#include "text_split.hpp"

#include <cstdint>

#include "quorvel_app/manager/command_draft.hpp"

namespace quorvel_app::manager {

namespace {

// The code point at `at` and its length; a broken sequence counts as one byte that is no space.
std::pair<std::uint32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
  if (length == 1) return {byte, 1};
  // Keeps the payload bits of the lead byte. For E3 80 80 the mask is 0x7F >> 3 = 0x0F, which
  // leaves 3; two continuation bytes then shift it to 0x3000.
  std::uint32_t cp = byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (next & 0x3F);
  }
  return {cp, length};
}

// Line breaks are not in this set, so trimSpaces keeps a trailing newline.
bool isSpaceSeparatorOrTab(std::uint32_t cp) {
  return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string trimSpaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [cp, length] = decodeAt(text, begin);
    if (!isSpaceSeparatorOrTab(cp)) break;
    begin += length;
  }
  // Walk forward to find where the trailing run of spaces starts, so multi-byte spaces are recognised whole.
  std::size_t end = begin;
  std::size_t at = begin;
  while (at < text.size()) {
    auto [cp, length] = decodeAt(text, at);
    at += length;
    // Only a non-space moves `end`: "a b  " stops at 3, and text of spaces alone leaves end ==
    // begin, an empty result.
    if (!isSpaceSeparatorOrTab(cp)) end = at;
  }
  return std::string(text.substr(begin, end - begin));
}

namespace detail {

// Separators must not be empty, since an empty one matches without moving `at`. The first match in
// list order wins.
std::vector<std::string> splitDroppingEmpty(std::string_view text, const std::vector<std::string_view>& separators) {
  std::vector<std::string> parts;
  std::string part;
  std::size_t at = 0;
  while (at < text.size()) {
    bool matched = false;
    for (auto separator : separators) {
      if (text.substr(at, separator.size()) == separator) {
        if (!part.empty()) parts.push_back(std::move(part));
        // A moved-from string has no specified content, so it is cleared before reuse.
        part.clear();
        at += separator.size();
        matched = true;
        break;
      }
    }
    if (!matched) part.push_back(text[at++]);
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace detail
}  // namespace quorvel_app::manager
