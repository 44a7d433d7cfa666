#pragma once

#include <string>
#include <string_view>

namespace quorvel_core {

// An alias proposal made from a display name: runs of white space, "-" and control characters become one "-",
// leading and trailing "-" disappear, letter case is kept, at most 128 characters. May be empty.
std::string alias_from_name(std::string_view name);

}  // namespace quorvel_core
