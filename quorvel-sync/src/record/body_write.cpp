/*
 * Encodes a command as a body by laying its fields over the previously stored body, so that keys
 * this code does not know survive a rewrite, at the top level and within intent and binding. A
 * missing or unreadable base means starting from an empty object.
 */
#include "quorvel_core/strict_json.hpp"
#include "quorvel_sync/record.hpp"

namespace quorvel_sync::record {
namespace {

using json = nlohmann::json;

// Bodies come from the cloud, so the stored one is read as strictly as any outside text.
json stored_root(const std::optional<std::string>& base_body) {
  if (!base_body) return json::object();
  auto parsed = quorvel_core::parse_json_strict(*base_body);
  if (!parsed || !parsed->is_object()) return json::object();
  return std::move(*parsed);
}

// Moves the nested object out so its unknown keys are kept while the known ones are overwritten. A
// value of another type is left in place for the caller's later assignment to replace.
json take_object(json& root, const char* key) {
  auto found = root.find(key);
  if (found == root.end() || !found->is_object()) return json::object();
  json out = std::move(*found);
  root.erase(key);
  return out;
}

bool is_int64(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  return value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
}

}  // namespace

std::string command_to_body(const quorvel_core::Command& command, const std::optional<Usage>& usage,
                            std::int64_t updated_at_ms, const std::optional<std::string>& base_body,
                            const PlatformFields& platform_fields) {
  json root = stored_root(base_body);
  // A valid stored creation time wins; a new record takes the update time.
  std::int64_t created_at_ms = updated_at_ms;
  if (auto found = root.find("createdAtMs"); found != root.end() && is_int64(*found)) {
    created_at_ms = found->get<std::int64_t>();
  }

  json intent = take_object(root, "intent");
  intent["alias"] = command.alias;
  intent["extraAliases"] = command.extra_aliases;
  intent["title"] = command.title;
  intent["category"] = command.category;
  intent["kind"] = command.kind == quorvel_core::ActionKind::program ? "program" : "open";

  json binding = take_object(root, "binding");
  binding["target"] = command.target;
  binding["args"] = command.args;
  binding["workingDir"] = command.working_dir;
  binding["env"] = json(command.env);

  root["v"] = 1;
  root["type"] = "command";
  root["updatedAtMs"] = updated_at_ms;
  root["intent"] = std::move(intent);
  root["binding"] = std::move(binding);
  root["enabled"] = command.enabled;
  // Without usage, whatever the base body held under that key stays as it was.
  if (usage) {
    root["usage"] = json{{"launchCount", std::max<std::int64_t>(usage->launch_count, 0)},
                         {"lastLaunchMs", std::max<std::int64_t>(usage->last_launch_ms, 0)}};
  }
  root["createdAtMs"] = created_at_ms;
  // Three cases: no mac entry keeps the stored value, an entry with a value replaces it, and an
  // entry without one removes it.
  if (auto mac = platform_fields.find("mac"); mac != platform_fields.end()) {
    if (mac->second) {
      root["mac"] = *mac->second;
    } else {
      root.erase("mac");
    }
  }
  return quorvel_core::dump_json(root);
}

}  // namespace quorvel_sync::record
