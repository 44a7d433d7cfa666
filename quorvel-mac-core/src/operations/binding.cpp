/*
 * Maps binding roles to and from their text names and writes a binding as JSON. parse_binding_role
 * and binding_role_name must use the same spelling, or a written role could not be read back.
 */
#include "quorvel_mac_core/binding.hpp"

namespace quorvel_mac_core::command_type {

// Matches exactly, including case; unknown text gives nullopt, not a default role.
std::optional<BindingRole> parse_binding_role(std::string_view text) {
  if (text == "app") return BindingRole::app;
  if (text == "open_with") return BindingRole::open_with;
  if (text == "in_terminal") return BindingRole::in_terminal;
  return std::nullopt;
}

std::string_view binding_role_name(BindingRole role) {
  switch (role) {
    case BindingRole::app: return "app";
    case BindingRole::open_with: return "open_with";
    case BindingRole::in_terminal: return "in_terminal";
  }
  return "app";
}

nlohmann::json Binding::to_json() const {
  return nlohmann::json{{"role", std::string(binding_role_name(role))}, {"value", value}};
}

}  // namespace quorvel_mac_core::command_type
