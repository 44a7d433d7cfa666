#pragma once
// A launch that did not happen: the code the engine's error carries and the Chinese sentence the launcher shows.
// The engine turns it into its own error value unchanged.

#include <string>
#include <string_view>

namespace quorvel_mac_sys {

enum class LaunchErrorCode { invalid_argument, io };

struct LaunchError {
  LaunchErrorCode code;
  std::string message;

  // "invalid_argument" or "io", the engine's names for these codes.
  std::string_view code_name() const { return code == LaunchErrorCode::io ? "io" : "invalid_argument"; }
  bool operator==(const LaunchError&) const = default;
};

}  // namespace quorvel_mac_sys
