/*
 * Decodes one event object by its type string and throws when a field that type needs is missing
 * or wrong. A type not listed becomes UnknownEvent instead of failing, so the caller can pass over
 * it.
 */
#include "quorvel_app/shell/engine_event.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {

EngineEvent EngineEvent::fromJson(const nlohmann::json& value) {
  using namespace json_rules;
  const auto& obj = object(value, "event");
  const auto type = requireString(obj, "type");
  if (type == "catalog_changed") {
    return {CatalogChanged{requireInt(obj, "apps"), requireInt(obj, "added"), requireInt(obj, "removed")}};
  }
  if (type == "commands_changed") return {CommandsChanged{}};
  if (type == "settings_changed") return {SettingsChanged{}};
  if (type == "account_changed") return {AccountChanged{}};
  if (type == "warning") return {EngineWarning{requireString(obj, "message")}};
  if (type == "sync_status") return {SyncStatus::fromJson(obj)};
  return {UnknownEvent{}};
}

}  // namespace quorvel_app
