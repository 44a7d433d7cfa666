#pragma once
// The helper program's platform bundle for the gateway: its platform name, the libcurl transport and the key
// files protected through the user's secret store.

#include <filesystem>

#include "quorvel_sync_gateway/platform.hpp"

namespace quorvel_mac_sync {

// The platform this helper reports to the service and to update checks: it is the macOS helper.
inline constexpr std::string_view platform_name = "macos";

// `key_file` is where the protection key is kept when no Secret Service answers (see default_key_file).
quorvel_sync_gateway::GatewayPlatform make_platform(const std::filesystem::path& key_file);

}  // namespace quorvel_mac_sync
