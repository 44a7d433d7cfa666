/*
 * Checks, repairs, trims, fills and compares text held as bytes. Validation, trimming and pattern
 * filling are handed to quorvel_core, while the lossy conversion decodes here: lossy_utf8 keeps
 * asking sequence_length about the front of what remains and either copies that sequence or writes
 * one replacement character. No state is kept between calls.
 */
#include "quorvel_mac_sys/text.hpp"

#include <span>

#include "quorvel_core/fill.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

#include <cstdint>

namespace quorvel_mac_sys {
namespace {

// Length of the well-formed sequence at the start of `s`, or the negated length of its maximal ill-formed
// subpart (at least 1), following the Unicode recommendation for U+FFFD substitution.
int sequence_length(std::string_view s, char32_t& cp) {
  // The first byte is read without a check, so `s` must not be empty. `cp` holds a full code point
  // only when the result is positive.
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int need = 0;
  // These bounds apply to the second byte only. E0 and F0 raise the lower one to refuse overlong
  // forms, ED lowers the upper one to refuse surrogates, and F4 lowers it to stop at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // The bad byte itself is not counted, so it is examined again as a possible start. E2 82 41
    // gives -2, and 41 is then read as "A".
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lo || b > hi) return -i;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return quorvel_core::utf8::is_valid(bytes); }

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t cp = 0;
    const int n = sequence_length(bytes, cp);
    if (n > 0) {
      out.append(bytes.substr(0, static_cast<std::size_t>(n)));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      out.append("\xEF\xBF\xBD");
      bytes.remove_prefix(static_cast<std::size_t>(-n));
    }
  }
  return out;
}

std::string trim_white(std::string_view text) { return std::string(quorvel_core::trim_white_space(text)); }

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  return quorvel_core::fill_values(pattern, std::span<const std::string_view>(values.begin(), values.size()));
}

// Bytes outside A-Z must match exactly, so non-ASCII letters that differ in case are unequal.
bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace quorvel_mac_sys
