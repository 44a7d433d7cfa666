#pragma once
// User sentences with blanks: "{}" takes the next value, "{0}", "{1}", … the value at that position. A blank
// without a value stays as text.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace quorvel_core {

std::string fill_values(std::string_view pattern, std::span<const std::string_view> values);

template <class... Args>
std::string fill(std::string_view pattern, const Args&... args) {
  const std::array<std::string_view, sizeof...(Args)> values{std::string_view(args)...};
  return fill_values(pattern, values);
}

}  // namespace quorvel_core
