#pragma once
// Which arguments are option values, answered by the options parser itself so the two never disagree: an option
// takes a value exactly when a following argument changes what it parses to.

#include <string>
#include <string_view>

#include "quorvel_app/shell/launch_options.hpp"

namespace quorvel_app::app {

inline bool optionTakesValue(std::string_view argument) {
  const std::string name(argument);
  return LaunchOptions::parse({name, "value"}) != LaunchOptions::parse({name});
}

}  // namespace quorvel_app::app
