// The Mac-only addition to a command: the application it opens, opens with, or runs in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvel_mac_core::command_type {

enum class BindingRole { app, open_with, in_terminal };

// Exactly "app", "open_with" or "in_terminal"; anything else gives nothing.
std::optional<BindingRole> parse_binding_role(std::string_view text);
std::string_view binding_role_name(BindingRole role);

struct Binding {
  BindingRole role = BindingRole::app;
  std::string value;  // the application's bundle identifier

  // {"role", "value"}
  nlohmann::json to_json() const;
  friend bool operator==(const Binding&, const Binding&) = default;
};

}  // namespace quorvel_mac_core::command_type
