#pragma once
// Walking UTF-8 text by Unicode scalar values. Malformed bytes decode as U+FFFD, one byte at a time, so a walk
// always advances and never reads past the end.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel_core::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

struct Decoded {
  char32_t c;
  std::size_t length;  // bytes consumed, at least 1
};

// The scalar value that starts at `text[pos]`; `pos` must be below text.size().
inline Decoded decode(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return {replacement, 1};
  }
  if (pos + length > text.size()) return {replacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {replacement, 1};
    c = (c << 6) | (next & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {replacement, 1};
  return {c, length};
}

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Calls f(c, pos, length) for every scalar value in order.
template <typename F>
void for_each(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode(text, pos);
    f(d.c, pos, d.length);
    pos += d.length;
  }
}

// True when every byte belongs to a well-formed scalar value (no overlong forms, surrogates or values past
// U+10FFFF).
inline bool is_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode(text, pos);
    if (d.c == replacement && !(d.length == 3 && text.substr(pos, 3) == "\xEF\xBF\xBD")) return false;
    pos += d.length;
  }
  return true;
}

inline std::size_t count(std::string_view text) {
  std::size_t n = 0;
  for_each(text, [&](char32_t, std::size_t, std::size_t) { ++n; });
  return n;
}

}  // namespace quorvel_core::utf8
