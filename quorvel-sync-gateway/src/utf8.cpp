/*
 * Decodes UTF-8 strictly, one character at a time, and builds validation and white-space trimming
 * on that. Trimming decodes forward at the front and steps back over continuation bytes at the
 * end. It all works on views of the caller's text and keeps no state.
 */
#include "utf8.hpp"

#include <cstdint>
#include <optional>

namespace quorvel_sync_gateway {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The caller must ensure at < text.size(), because the lead byte is read unchecked.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // The lead byte gives the length, its payload bits and the smallest value that needs that
  // length. For E2 80 83 value starts as 2, becomes 0x80, then 0x2003.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must precede the loop, which reads the following bytes without a bounds check.
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (next & 0x3F);
  }
  // The minimum catches overlong forms: C0 A0 yields 0x20, which is below 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Decoded{value, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_white_space(std::string_view text) {
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const std::size_t at = text.size() - length;
    if ((static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) continue;  // continuation byte: look further back
    auto decoded = decode_at(text, at);
    // The character must reach exactly to the end. In 20 80 the search lands on the space at
    // length 2, but it decodes to length 1, so nothing is trimmed.
    if (decoded && decoded->length == length && is_white_space(decoded->code_point)) return length;
    return 0;
  }
  return 0;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    auto decoded = decode_at(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

// The result points into the caller's text. Input made up of white space alone gives an empty
// view.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    auto decoded = decode_at(text, 0);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    text.remove_prefix(decoded->length);
  }
  while (!text.empty()) {
    const std::size_t length = trailing_white_space(text);
    if (length == 0) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace quorvel_sync_gateway
