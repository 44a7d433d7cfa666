/*
 * Trims, measures, shortens and joins UTF-8 text for the launcher. The public functions decode the
 * bytes into code points that remember their byte range, decide on the code points and cut the
 * original bytes, so a cut never splits a well-formed sequence. singleLinePaste builds on the
 * others: trimBlanks cleans each line and firstCharacters limits the joined result.
 */
#include "quorvel_app/launcher/text_rules.hpp"

#include <vector>

namespace quorvel_app::launcher {

namespace {

// begin and end are byte offsets into the decoded text, with end exclusive; the next code point
// begins at this one's end.
struct CodePoint {
  char32_t value;
  std::size_t begin;
  std::size_t end;
};

// Ill-formed bytes decode one at a time as U+FFFD, so nothing is ever dropped from the text.
std::vector<CodePoint> decode(std::string_view s) {
  std::vector<CodePoint> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length, and 0 marks a byte that can't lead. For C3 A9, C3
    // >> 5 is 6, so the length is 2; 3 shifted left by 6, joined with 29 hex, gives U+00E9.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the text is ill-formed, which also keeps the loop below
    // inside the string.
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // Only the first byte is given up, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD, then "A".
      out.push_back({0xFFFD, i, i + 1});
      ++i;
      continue;
    }
    out.push_back({cp, i, i + len});
    i += len;
  }
  return out;
}

bool isBlank(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Code points that join the character before them: combining marks, variation selectors, joiners, emoji
// modifiers and tags.
bool extendsPrevious(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0900 && c <= 0x0903) ||
         (c >= 0x093A && c <= 0x094F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200C ||
         c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A ||
         (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

std::string trimBlanks(std::string_view text) {
  const auto cps = decode(text);
  std::size_t first = 0;
  std::size_t last = cps.size();
  while (first < last && isBlank(cps[first].value)) ++first;
  while (last > first && isBlank(cps[last - 1].value)) --last;
  // Empty or all-blank text stops here; with empty text, last - 1 below would underflow.
  if (first == last) return {};
  return std::string(text.substr(cps[first].begin, cps[last - 1].end - cps[first].begin));
}

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  // Code points above U+FFFF need a surrogate pair, so U+1F600 counts 2; an ill-formed byte counts
  // 1.
  for (const auto& cp : decode(text)) n += cp.value > 0xFFFF ? 2 : 1;
  return n;
}

std::string firstCharacters(std::string_view text, std::size_t limit) {
  const auto cps = decode(text);
  std::size_t clusters = 0;
  bool joinNext = false;
  bool oddRegional = false;
  for (const auto& cp : cps) {
    // Regional indicators pair up into flags: of four in a row the second and fourth join their
    // predecessor, which makes two characters.
    const bool regionalPair = isRegionalIndicator(cp.value) && oddRegional;
    // The very first code point starts a character even if it is a combining mark, since there is
    // nothing to join.
    const bool starts = !(clusters > 0 && (extendsPrevious(cp.value) || joinNext || regionalPair));
    if (starts) {
      // Cuts where the first character too many begins, so marks belonging to the last kept one
      // survive. A limit of 0 gives an empty string.
      if (clusters == limit) return std::string(text.substr(0, cp.begin));
      ++clusters;
    }
    joinNext = cp.value == 0x200D;
    oddRegional = isRegionalIndicator(cp.value) && !regionalPair;
  }
  return std::string(text);
}

std::optional<std::string> singleLinePaste(std::string_view text) {
  std::string joined;
  std::size_t start = 0;
  // Adds one trimmed line, with a single space between lines. Blank lines add nothing, so the
  // empty stretch inside CR LF is harmless: "a\r\n\r\n b " becomes "a b".
  const auto flush = [&](std::size_t end) {
    const std::string line = trimBlanks(text.substr(start, end - start));
    if (line.empty()) return;
    if (!joined.empty()) joined += ' ';
    joined += line;
  };
  for (const auto& cp : decode(text)) {
    if (!isLineBreak(cp.value)) continue;
    flush(cp.begin);
    start = cp.end;
  }
  // The text after the last break has no break to flush it; without any break this is the whole
  // text.
  flush(text.size());
  if (joined.empty()) return std::nullopt;
  return firstCharacters(joined, kPasteLimit);
}

}  // namespace quorvel_app::launcher
