#include "quorvel_core/normalize.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "normalize_icu.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

// Code points that NFKC leaves alone, that case folding leaves alone and that never compose with a neighbour
// drawn from the same set: the CJK unified ideographs of the pinyin table's main blocks, and the two pinyin
// letters. With ASCII (whose only change is lower-casing) they cover nearly every alias, title and pinyin
// form, so most texts skip ICU entirely.
bool is_inert(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == 0xFC || c == 0xEA;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const utf8::Decoded d = utf8::decode(text, begin);
    if (!is_white_space(d.c)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    const utf8::Decoded d = utf8::decode(text, start);
    // A malformed tail decodes shorter than the bytes walked back over: it is not white space.
    if (start + d.length != end || !is_white_space(d.c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string normalize(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t pos = 0; pos < trimmed.size();) {
    const unsigned char byte = static_cast<unsigned char>(trimmed[pos]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++pos;
      continue;
    }
    const utf8::Decoded d = utf8::decode(trimmed, pos);
    if (d.c == utf8::replacement || !is_inert(d.c)) return detail::nfkc_fold_icu(trimmed);
    out.append(trimmed.substr(pos, d.length));
    pos += d.length;
  }
  return out;
}

namespace detail {

std::string nfkc_fold_icu(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  icu::UnicodeString value =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (U_SUCCESS(status)) {
    icu::UnicodeString composed = nfkc->normalize(value, status);
    if (U_SUCCESS(status)) value = std::move(composed);
  }
  value.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  value.toUTF8String(out);
  return out;
}

}  // namespace detail
}  // namespace quorvel_core
