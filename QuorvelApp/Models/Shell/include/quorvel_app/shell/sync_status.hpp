#pragma once
// The sync state shown by the menu bar's account line and the account window, from "sync.status" and from the
// "sync_status" engine event (whose keys stand beside "type").

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvel_app {

struct SyncStatus {
  bool enabled = false;
  bool running = false;
  bool ok = false;
  bool paused = false;
  std::optional<std::string> error;
  std::string text;
  std::string tone;
  std::optional<std::int64_t> lastSyncMs;

  static SyncStatus fromJson(const nlohmann::json& value);
  friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

}  // namespace quorvel_app
