/*
 * Writes a command as JSON text straight into a string, without building a value tree first. The
 * output is appended to what the caller's string already holds.
 */
#include <quorvel_core/command_json.hpp>
#include <quorvel_core/strict_json.hpp>

#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::command_type {

void CommandDto::append_json_text(std::string& out) const {
  using json_out::append_key;
  using json_out::append_string;
  using json_out::append_strings;
  // The keys in the byte order the value tree keeps them in.
  out.push_back('{');
  // The third argument marks the first key of an object, which takes no comma before it. A key
  // added ahead of this one must take over the mark.
  append_key(out, "alias", true);
  append_string(out, command.alias);
  append_key(out, "args");
  append_strings(out, command.args);
  append_key(out, "binding");
  // A missing binding is written as null and the key stays, as in to_json.
  out += binding ? quorvel_core::dump_json(binding->to_json()) : "null";
  append_key(out, "category");
  append_string(out, command.category);
  append_key(out, "command_type");
  append_string(out, command_type_name(command_type));
  append_key(out, "enabled");
  json_out::append_bool(out, command.enabled);
  append_key(out, "env");
  out.push_back('{');
  // Tracks the first entry of the nested object on its own; with no variables the result is {}.
  bool first = true;
  for (const auto& [name, value] : command.env) {
    append_key(out, name, first);
    append_string(out, value);
    first = false;
  }
  out.push_back('}');
  append_key(out, "extra_aliases");
  append_strings(out, command.extra_aliases);
  append_key(out, "id");
  json_out::append_int(out, command.id);
  append_key(out, "kind");
  // Already JSON text, so it is added as it is; append_string would quote it a second time.
  out += quorvel_core::action_kind_to_json_text(command.kind);
  append_key(out, "revision");
  json_out::append_int(out, command.revision);
  append_key(out, "target");
  append_string(out, command.target);
  append_key(out, "title");
  append_string(out, command.title);
  append_key(out, "working_dir");
  append_string(out, command.working_dir);
  out.push_back('}');
}

}  // namespace quorvel_mac_core::command_type
