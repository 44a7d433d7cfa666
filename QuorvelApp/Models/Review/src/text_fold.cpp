/*
 * Decodes UTF-8 one scalar at a time to trim blanks and fold case without a locale. Both public
 * functions walk the text through decodeAt() and advance by the length it returns, which is at
 * least 1, so they end on malformed input too. Bytes that cannot be decoded are kept in the
 * result.
 */
#include "text_fold.hpp"

#include <cstdint>

#include "quorvel_app/shell/utf8_append.hpp"

namespace quorvel_app::review::detail {
namespace {

struct Decoded {
  char32_t scalar;
  std::size_t length;
};

// Invalid bytes decode as themselves with length 1, so they never match a blank and pass through.
Decoded decodeAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  // Gives -1 past the end of the text or for a byte that is no continuation, so a sequence cut
  // short ends in the fallback below.
  auto continuation = [&](std::size_t i) -> int {
    if (at + i >= text.size()) return -1;
    const auto c = static_cast<unsigned char>(text[at + i]);
    return (c & 0xC0) == 0x80 ? (c & 0x3F) : -1;
  };
  if (byte < 0x80) return {byte, 1};
  // For the bytes C3 89 this gives (3 << 6) | 9 = 0xC9, the letter É, with length 2.
  if ((byte & 0xE0) == 0xC0) {
    const int a = continuation(1);
    if (a >= 0) return {static_cast<char32_t>(((byte & 0x1F) << 6) | a), 2};
  } else if ((byte & 0xF0) == 0xE0) {
    const int a = continuation(1), b = continuation(2);
    if (a >= 0 && b >= 0) return {static_cast<char32_t>(((byte & 0x0F) << 12) | (a << 6) | b), 3};
  } else if ((byte & 0xF8) == 0xF0) {
    const int a = continuation(1), b = continuation(2), c = continuation(3);
    if (a >= 0 && b >= 0 && c >= 0) return {static_cast<char32_t>(((byte & 0x07) << 18) | (a << 12) | (b << 6) | c), 4};
  }
  // Length 1 lets the next byte be tried on its own. A real U+FFFD in the text has length 3, and
  // lowercase() tells the two apart by that.
  return {0xFFFD, 1};
}

bool isBlank(char32_t c) {
  return c == U'\t' || c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

char32_t lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // U+00D7 is the multiplication sign, which sits among the capitals but has no case.
  if ((c >= 0x00C0 && c <= 0x00DE) && c != 0x00D7) return c + 0x20;
  if (c >= 0x0100 && c <= 0x017F && c != 0x0130 && c != 0x0138 && c != 0x0149 && c != 0x017F) {
    // Latin Extended-A pairs upper/lower on even/odd code points, shifted by one after U+0138.
    const bool shifted = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    const bool upper = shifted ? (c % 2 == 1) : (c % 2 == 0);
    return upper ? c + 1 : c;
  }
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  // This Cyrillic row lies 0x50 below its small letters: U+0401 becomes U+0451.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

}  // namespace

// The result is a view into the caller's text, so that text must outlive it. Text made only of
// blanks gives an empty view.
std::string_view trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decodeAt(text, begin);
    if (!isBlank(d.scalar)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  // Scans forward because decoding starts at a lead byte. For " a b " lastKept ends at 4, so the
  // inner blank stays and the last one goes.
  std::size_t lastKept = begin;
  while (end < text.size()) {
    const Decoded d = decodeAt(text, end);
    end += d.length;
    if (!isBlank(d.scalar)) lastKept = end;
  }
  return text.substr(begin, lastKept - begin);
}

std::string lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded d = decodeAt(text, at);
    if (d.scalar == 0xFFFD && d.length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
      out.push_back(text[at]);  // keep undecodable bytes as they are
    } else {
      appendUtf8(out, lower(d.scalar));
    }
    at += d.length;
  }
  return out;
}

}  // namespace quorvel_app::review::detail
