/*
 * Decodes the engine's sync report into a SyncStatus value. The error and the last sync time go
 * through the optional readers and the rest through the required ones; no combination of the flags
 * is checked here.
 */
#include "quorvel_app/shell/sync_status.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {

SyncStatus SyncStatus::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "sync status");
  SyncStatus s;
  s.enabled = requireBool(obj, "enabled");
  s.running = requireBool(obj, "running");
  s.ok = requireBool(obj, "ok");
  s.paused = requireBool(obj, "paused");
  s.error = optionalString(obj, "error");
  s.text = requireString(obj, "text");
  s.tone = requireString(obj, "tone");
  s.lastSyncMs = optionalInt(obj, "last_sync_ms");
  return s;
}

}  // namespace quorvel_app
