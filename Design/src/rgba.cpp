/*
 * Turns hex text into colour components in two steps: the digits become one 64-bit number, then
 * shifts and masks cut it into bytes. The length of the text, not the number, decides whether the
 * last byte is alpha.
 */
#include "quorvel_design/rgba.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace quorvel_design {
namespace {

std::size_t codePointCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so a multi-byte character counts once.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// An unsigned 64-bit hexadecimal number with an optional leading "+"; 0 for anything else or an overflow.
std::uint64_t hexValue(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return 0;
    }
    // The top four bits must be clear before the shift, or they would be lost.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) return 0;
    value = (value << 4) | digit;
  }
  return value;
}

}  // namespace

Rgba parseHex(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  const std::uint64_t value = hexValue(text);
  double alpha = 1;
  std::uint64_t rgb = value;
  // "2f6bff24" gives alpha 0x24, 36/255, and leaves 0x2f6bff as the colour.
  if (codePointCount(text) == 8) {
    alpha = static_cast<double>(value & 0xFF) / 255.0;
    rgb = value >> 8;
  }
  return Rgba{
      .red = static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
      .green = static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
      .blue = static_cast<double>(rgb & 0xFF) / 255.0,
      .alpha = alpha,
  };
}

}  // namespace quorvel_design
