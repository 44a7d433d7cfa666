#include <quorvel_core/command_json.hpp>
#include <quorvel_core/json_text.hpp>
#include <quorvel_core/strict_json.hpp>

#include "quorvel_mac_core/command_type.hpp"

namespace quorvel_mac_core::command_type {

void CommandDto::append_json_text(std::string& out) const {
  using quorvel_core::append_json_key;
  using quorvel_core::append_json_number;
  using quorvel_core::append_json_string;
  using quorvel_core::append_json_strings;
  const auto next = [&](std::string_view key) {
    out.push_back(',');
    append_json_key(out, key);
  };
  // The keys in the byte order the value tree keeps them in.
  out.push_back('{');
  append_json_key(out, "alias");
  append_json_string(out, command.alias);
  next("args");
  append_json_strings(out, command.args);
  next("binding");
  out += binding ? quorvel_core::dump_json(binding->to_json()) : "null";
  next("category");
  append_json_string(out, command.category);
  next("command_type");
  append_json_string(out, command_type_name(command_type));
  next("enabled");
  out += command.enabled ? "true" : "false";
  next("env");
  out.push_back('{');
  bool first = true;
  for (const auto& [name, value] : command.env) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, name);
    out.push_back(':');
    append_json_string(out, value);
  }
  out.push_back('}');
  next("extra_aliases");
  append_json_strings(out, command.extra_aliases);
  next("id");
  append_json_number(out, command.id);
  next("kind");
  out += quorvel_core::action_kind_to_json_text(command.kind);
  next("revision");
  append_json_number(out, command.revision);
  next("target");
  append_json_string(out, command.target);
  next("title");
  append_json_string(out, command.title);
  next("working_dir");
  append_json_string(out, command.working_dir);
  out.push_back('}');
}

}  // namespace quorvel_mac_core::command_type
