#pragma once
// A release version text as one comparable number, the release sequence:
//   major*10^8 + minor*10^6 + patch*10^4 + channel weight + ordinal
// with alpha 1000, beta 2000, rc 3000 and stable 9000. The bounds (major <= 20, minor and patch <= 99,
// ordinal <= 999) keep every pre-release below its stable release and the largest value below 2^31.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_cloud::release {

struct ReleasePolicy {
  std::string version;  // the input, unchanged
  std::uint32_t sequence = 0;
};

std::expected<ReleasePolicy, std::string> release_policy(std::string_view text);

// One decimal component; `name` is used in the texts ("major", "minor", "patch", "prerelease ordinal").
std::expected<std::uint32_t, std::string> parse_component(std::optional<std::string_view> piece, std::string_view name);

}  // namespace quorvel_cloud::release
