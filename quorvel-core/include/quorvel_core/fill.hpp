#pragma once
// User sentences with blanks: "{}" takes the next argument, "{0}", "{1}", … the argument at that position.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel_core {

template <class... Args>
std::string fill(std::string_view pattern, const Args&... args) {
  const std::array<std::string_view, sizeof...(Args)> values{std::string_view(args)...};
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
