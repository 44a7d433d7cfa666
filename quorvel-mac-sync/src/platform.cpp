#include "quorvel_mac_sync/platform.hpp"

#include "quorvel_mac_sync/file_key_store.hpp"
#include "quorvel_mac_sync/url_session_http.hpp"

namespace quorvel_mac_sync {

quorvel_sync_gateway::GatewayPlatform make_platform(const std::filesystem::path& key_file) {
  quorvel_sync_gateway::GatewayPlatform platform;
  platform.platform_name = std::string(platform_name);
  platform.http_factory = make_transport;
  // The protector ignores the install id: one protection key serves the user's key files.
  platform.key_store_factory = [key_file](const std::filesystem::path& data_dir, std::string_view) {
    auto protector = std::make_unique<FileProtector>([key_file] { return open_recorded_store(key_file); });
    return std::make_unique<FileKeyStore>(data_dir, std::move(protector));
  };
  return platform;
}

}  // namespace quorvel_mac_sync
