/*
 * Decodes three status objects from engine JSON through the json_rules readers. A required field
 * that is absent, null or of the wrong type throws, so no half-filled object is returned.
 */
#include "quorvel_app/shell/engine_info.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {

EngineInfo EngineInfo::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "engine info");
  EngineInfo info;
  info.version = requireString(obj, "version");
  info.mode = requireString(obj, "mode");
  info.dataDir = requireString(obj, "data_dir");
  info.apps = requireInt(obj, "apps");
  info.commands = requireInt(obj, "commands");
  // Absent or null leaves this empty, while a value of the wrong type still throws.
  info.lastScanMs = optionalInt(obj, "last_scan_ms");
  info.commandsStatus = requireString(obj, "commands_status");
  // These flags stay empty when the engine does not send them, so callers can tell "not reported"
  // from false.
  info.syncAvailable = optionalBool(obj, "sync_available");
  info.syncEnabled = optionalBool(obj, "sync_enabled");
  return info;
}

RootStatus RootStatus::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "root");
  return RootStatus{requireString(obj, "path"), requireBool(obj, "exists"), requireBool(obj, "builtin"),
                    requireBool(obj, "enabled")};
}

CatalogStatus CatalogStatus::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "catalog status");
  CatalogStatus status;
  status.apps = requireInt(obj, "apps");
  status.roots = requireList<RootStatus>(obj, "roots");
  status.lastScanMs = optionalInt(obj, "last_scan_ms");
  status.scanning = requireBool(obj, "scanning");
  return status;
}

}  // namespace quorvel_app
