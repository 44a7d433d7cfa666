#pragma once
// Line and field handling shared by the two legacy readers.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_core/normalize.hpp"

namespace quorvel_runtime::legacy::lines {

// Calls f(line_number, line) for each line; lines end at a line feed, a carriage return before it is dropped,
// numbering starts at 1.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t number = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r') && !last) line.remove_suffix(1);
    f(number++, line);
    if (last) break;
    start = end + 1;
  }
}

// At most `max_fields` fields, the last keeping any further separators; each trimmed of white space.
inline std::vector<std::string_view> split_fields(std::string_view text, std::string_view separator,
                                                  std::size_t max_fields) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < max_fields) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) break;
    fields.push_back(quorvel_core::trim_white_space(text.substr(0, at)));
    text.remove_prefix(at + separator.size());
  }
  fields.push_back(quorvel_core::trim_white_space(text));
  return fields;
}

inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// One or more ASCII digits whose value fits in an unsigned 64-bit integer.
inline bool parse_u64(std::string_view digits, unsigned long long& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    const unsigned long long d = static_cast<unsigned long long>(c - '0');
    if (value > (~0ULL - d) / 10) return false;
    value = value * 10 + d;
  }
  return true;
}

}  // namespace quorvel_runtime::legacy::lines
