/*
 * Carries a command's Mac binding out to sync records and back. Going out, all_commands fetches
 * the library's changes and fills each one's platform fields through platform_fields, which asks
 * the lookup for the binding. Coming back, binding_from_extra reads the same "mac" object, so the
 * member names and role names written by one must stay readable by the other.
 */
#include "sync/sync_service.hpp"

#include <quorvel_core/normalize.hpp>

namespace quorvel_mac_core::sync_service {

using json = nlohmann::json;

quorvel_sync_host::runner::Answer<std::vector<quorvel_sync::engine::LocalChange>> MacSyncService::all_commands() {
  auto changes = library_.all_commands();
  if (!changes) return changes;
  for (auto& change : *changes) {
    // A change without a command keeps the platform fields the library gave it.
    if (change.command) change.platform_fields = platform_fields(*change.command);
  }
  return changes;
}

quorvel_sync::record::PlatformFields MacSyncService::platform_fields(const quorvel_core::Command& command) {
  // Calling an empty std::function throws, so a missing lookup counts as no binding.
  auto binding = lookup_ ? lookup_(command.id) : std::nullopt;
  if (!binding) return {{"mac", std::nullopt}};
  return {{"mac", json{{"bundleId", binding->value}, {"role", command_type::binding_role_name(binding->role)}}}};
}

std::optional<command_type::Binding> binding_from_extra(const std::map<std::string, json>& extra) {
  auto mac = extra.find("mac");
  if (mac == extra.end() || !mac->second.is_object()) return std::nullopt;
  auto role = mac->second.find("role");
  if (role == mac->second.end() || !role->is_string()) return std::nullopt;
  auto parsed = command_type::parse_binding_role(role->get<std::string>());
  if (!parsed) return std::nullopt;
  auto bundle = mac->second.find("bundleId");
  if (bundle == mac->second.end() || !bundle->is_string()) return std::nullopt;
  const std::string text = bundle->get<std::string>();
  // A bundleId of only white space gives no binding; " com.a.b " is kept as "com.a.b".
  const auto trimmed = quorvel_core::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  return command_type::Binding{*parsed, std::string(trimmed)};
}

}  // namespace quorvel_mac_core::sync_service
