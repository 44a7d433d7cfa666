#include "unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quorvel_cloud::detail {

std::optional<char32_t> next_scalar(std::string_view text, std::size_t& pos) {
  UChar32 c = 0;
  const auto length = static_cast<int32_t>(text.size());
  auto index = static_cast<int32_t>(pos);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, length, c);
  pos = static_cast<std::size_t>(index);
  if (c < 0) return std::nullopt;
  return static_cast<char32_t>(c);
}

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; }

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!next_scalar(text, pos)) return false;
  }
  return true;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    next_scalar(text, pos);
    ++count;
  }
  return count;
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: walk forward scalar by scalar.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    auto c = next_scalar(text, next);
    if (!c || !is_white_space(*c)) break;
    start = next;
  }
  // Trailing: step back to the start of each scalar.
  std::size_t end = text.size();
  while (end > start) {
    auto begin = static_cast<int32_t>(end);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(start), begin, c);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = static_cast<std::size_t>(begin);
  }
  return text.substr(start, end - start);
}

}  // namespace quorvel_cloud::detail
