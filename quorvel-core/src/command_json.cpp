/*
 * Converts commands to and from JSON, both as json values and as text. Text is read by
 * parse_json_strict, then command_from_json takes out one field after another with the small
 * readers and stops at the first error. Only presence, shape and type are checked here; the limits
 * in Command::validate are a separate step. For writing, command_to_json builds a value and
 * command_to_text writes the members itself in a fixed order. The reader and both writers have to
 * agree on the key names.
 */
#include "quorvel_core/command_json.hpp"

#include <cstdint>
#include <limits>

#include "quorvel_core/strict_json.hpp"

namespace quorvel_core {
namespace {

using json = nlohmann::json;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

std::string quoted(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  out.push_back('"');
  out.append(key);
  out.push_back('"');
  return out;
}

// Null means the key is absent; a key holding JSON null still yields a pointer. The pointer
// reaches into `object` and is valid only while that lives unchanged.
const json* find(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::expected<const json*, std::string> required(const json& object, std::string_view key) {
  const json* value = find(object, key);
  if (value == nullptr) return fail("missing key " + quoted(key));
  return value;
}

std::expected<std::int64_t, std::string> read_int64(const json& object, std::string_view key) {
  auto value = required(object, key);
  if (!value) return std::unexpected(value.error());
  const json& v = **value;
  // The parser stores non-negative integers as unsigned, so these are tested first:
  // is_number_integer is true for them too, and a direct conversion would wrap.
  // 9223372036854775807 passes, 9223372036854775808 is out of range.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail("key " + quoted(key) + " is out of range");
    }
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  }
  // Floating-point numbers end here, 1.0 included, as do integers too large for 64 bits, which the
  // parser turns into doubles.
  if (!v.is_number_integer()) return fail("key " + quoted(key) + " must be an integer");
  return v.get<std::int64_t>();
}

std::expected<std::string, std::string> read_string(const json& v, std::string_view key) {
  if (!v.is_string()) return fail("key " + quoted(key) + " must be a string");
  return v.get<std::string>();
}

std::expected<std::string, std::string> required_string(const json& object, std::string_view key) {
  auto value = required(object, key);
  if (!value) return std::unexpected(value.error());
  return read_string(**value, key);
}

// Only a missing key gives the empty string; a null or a number under the key is an error.
std::expected<std::string, std::string> optional_string(const json& object, std::string_view key) {
  const json* value = find(object, key);
  if (value == nullptr) return std::string();
  return read_string(*value, key);
}

// An absent key gives an empty T. `reader` sees the value without its key, so the key is put
// before its message here: a bad list reads key "args": expected an array of strings.
template <typename T, typename Reader>
std::expected<T, std::string> optional_value(const json& object, std::string_view key, Reader reader) {
  const json* value = find(object, key);
  if (value == nullptr) return T{};
  auto read = reader(*value);
  if (!read) return fail("key " + quoted(key) + ": " + read.error());
  return std::move(*read);
}

// Appends `"key":value` in declaration order; the value is dumped by the shared writer so escaping is uniform.
void put(std::string& out, std::string_view key, const json& value) {
  // `out` begins as "{", so a length of 1 means no member has been written yet and no comma is
  // due.
  if (out.size() > 1) out.push_back(',');
  out += dump_json(json(key));
  out.push_back(':');
  out += dump_json(value);
}

}  // namespace

json action_kind_to_json(ActionKind kind) { return json(action_kind_name(kind)); }

// The result is a complete JSON text, so the name comes with its quotation marks.
std::string action_kind_to_json_text(ActionKind kind) { return dump_json(action_kind_to_json(kind)); }

std::expected<ActionKind, std::string> action_kind_from_json(const json& value) {
  if (!value.is_string()) return fail("kind must be a string");
  const auto& name = value.get_ref<const std::string&>();
  if (name == "open") return ActionKind::open;
  if (name == "program") return ActionKind::program;
  // dump_json quotes and escapes the name, so control characters in it do not reach the message
  // raw.
  return fail("unknown kind " + dump_json(value));
}

std::expected<ActionKind, std::string> action_kind_from_json_text(std::string_view text) {
  auto value = parse_json_strict(text);
  if (!value) return std::unexpected(value.error());
  return action_kind_from_json(*value);
}

std::expected<std::vector<std::string>, std::string> string_list_from_json(const json& value) {
  if (!value.is_array()) return fail("expected an array of strings");
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const json& item : value) {
    // One item of another type refuses the whole list, so callers never get a partial one.
    if (!item.is_string()) return fail("expected an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<std::map<std::string, std::string>, std::string> string_map_from_json(const json& value) {
  if (!value.is_object()) return fail("expected an object of strings");
  std::map<std::string, std::string> out;
  for (const auto& [name, item] : value.items()) {
    if (!item.is_string()) return fail("expected an object of strings");
    out[name] = item.get<std::string>();
  }
  return out;
}

json command_to_json(const Command& command) {
  // Starting from an object makes an empty environment {}; a default json value would be written
  // as null.
  json env = json::object();
  for (const auto& [name, value] : command.env) env[name] = value;
  // nlohmann::json sorts object keys by name, so this value dumps as alias, args, category and so
  // on, whatever the order here.
  return json{
      {"id", command.id},
      {"alias", command.alias},
      {"extra_aliases", command.extra_aliases},
      {"category", command.category},
      {"title", command.title},
      {"target", command.target},
      {"kind", action_kind_to_json(command.kind)},
      {"args", command.args},
      {"working_dir", command.working_dir},
      {"env", std::move(env)},
      {"enabled", command.enabled},
      {"revision", command.revision},
  };
}

// The order of the put calls is the order of the keys in the text, which a json object would not
// keep. A new field has to be added here, in command_to_json and in command_from_json.
std::string command_to_text(const Command& command) {
  json env = json::object();
  for (const auto& [name, value] : command.env) env[name] = value;
  std::string out = "{";
  put(out, "id", command.id);
  put(out, "alias", command.alias);
  put(out, "extra_aliases", command.extra_aliases);
  put(out, "category", command.category);
  put(out, "title", command.title);
  put(out, "target", command.target);
  put(out, "kind", action_kind_to_json(command.kind));
  put(out, "args", command.args);
  put(out, "working_dir", command.working_dir);
  put(out, "env", env);
  put(out, "enabled", command.enabled);
  put(out, "revision", command.revision);
  out.push_back('}');
  return out;
}

// Keys it does not know are ignored. extra_aliases, category, args, working_dir and env may be
// absent and are then empty; the other seven are required.
std::expected<Command, std::string> command_from_json(const json& value) {
  if (!value.is_object()) return fail("a command must be a JSON object");
  Command command;

  auto id = read_int64(value, "id");
  if (!id) return std::unexpected(id.error());
  command.id = *id;

  auto alias = required_string(value, "alias");
  if (!alias) return std::unexpected(alias.error());
  command.alias = std::move(*alias);

  auto extra = optional_value<std::vector<std::string>>(value, "extra_aliases", string_list_from_json);
  if (!extra) return std::unexpected(extra.error());
  command.extra_aliases = std::move(*extra);

  auto category = optional_string(value, "category");
  if (!category) return std::unexpected(category.error());
  command.category = std::move(*category);

  auto title = required_string(value, "title");
  if (!title) return std::unexpected(title.error());
  command.title = std::move(*title);

  auto target = required_string(value, "target");
  if (!target) return std::unexpected(target.error());
  command.target = std::move(*target);

  auto kind_value = required(value, "kind");
  if (!kind_value) return std::unexpected(kind_value.error());
  // The first star opens the expected, the second follows the pointer into `value`.
  auto kind = action_kind_from_json(**kind_value);
  if (!kind) return std::unexpected(kind.error());
  command.kind = *kind;

  auto args = optional_value<std::vector<std::string>>(value, "args", string_list_from_json);
  if (!args) return std::unexpected(args.error());
  command.args = std::move(*args);

  auto working_dir = optional_string(value, "working_dir");
  if (!working_dir) return std::unexpected(working_dir.error());
  command.working_dir = std::move(*working_dir);

  auto env = optional_value<std::map<std::string, std::string>>(value, "env", string_map_from_json);
  if (!env) return std::unexpected(env.error());
  command.env = std::move(*env);

  auto enabled = required(value, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  if (!(*enabled)->is_boolean()) return fail("key \"enabled\" must be a boolean");
  command.enabled = (*enabled)->get<bool>();

  auto revision = read_int64(value, "revision");
  if (!revision) return std::unexpected(revision.error());
  command.revision = *revision;

  return command;
}

std::expected<Command, std::string> command_from_text(std::string_view text) {
  auto value = parse_json_strict(text);
  if (!value) return std::unexpected(value.error());
  return command_from_json(*value);
}

}  // namespace quorvel_core
