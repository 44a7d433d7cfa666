#include "quorvel_mac_core/sync_host.hpp"

#include <system_error>

#include "quorvel_mac_core/api_texts.hpp"

namespace quorvel_mac_core::sync_host {

bool SyncHost::available() const {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  return helper_ && std::filesystem::is_regular_file(*helper_, ec);
}

Result<nlohmann::json> SyncHost::call_stateless(const std::string&, const nlohmann::json&) {
  if (shutting_down()) return std::unexpected(CoreError::cloud("protocol", std::string(api::texts::kExiting)));
  // This build carries no helper connection, so no helper can be asked.
  return fail(ErrorCode::unsupported, std::string(api::texts::kNoCloud));
}

void SyncHost::shutdown() {
  std::lock_guard lock(mutex_);
  shutting_down_ = true;
}

bool SyncHost::shutting_down() const {
  std::lock_guard lock(mutex_);
  return shutting_down_;
}

}  // namespace quorvel_mac_core::sync_host
