// The engine's side of the sync helper, as far as it goes without a helper connection: whether a helper is
// available, the refusal once engine close began, and the answers when no helper can be asked.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::sync_host {

class SyncHost {
 public:
  explicit SyncHost(std::optional<std::filesystem::path> helper) : helper_(std::move(helper)) {}

  // True exactly when a helper program is configured and names an existing regular file; tested anew each time.
  bool available() const;
  // One helper call that needs no account.
  Result<nlohmann::json> call_stateless(const std::string& operation, const nlohmann::json& args);
  // Local changes only matter to a running sync runner; without one there is nothing to tell.
  void notify_local_change() {}
  // From now on every helper use answers that the app is exiting.
  void shutdown();
  bool shutting_down() const;

 private:
  const std::optional<std::filesystem::path> helper_;
  mutable std::mutex mutex_;
  bool shutting_down_ = false;
};

}  // namespace quorvel_mac_core::sync_host
