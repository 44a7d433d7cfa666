/*
 * Replaces {} with the next value and {0} to {9} with the value at that position, leaving a
 * placeholder without a value as written.
 */
#include "quorvel_core/fill.hpp"

namespace quorvel_core {

std::string fill_values(std::string_view pattern, std::span<const std::string_view> values) {
  std::string out;
  out.reserve(pattern.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == '}' && next < values.size()) {
        out += values[next++];
        ++i;
        continue;
      }
      // A digit does not advance `next`: "{} {0} {}" with a and b gives "a a b".
      const char digit = i + 2 < pattern.size() && pattern[i + 2] == '}' ? pattern[i + 1] : '\0';
      if (digit >= '0' && digit <= '9' && static_cast<std::size_t>(digit - '0') < values.size()) {
        out += values[static_cast<std::size_t>(digit - '0')];
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace quorvel_core
