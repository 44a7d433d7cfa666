/*
 * Decodes a stored record body into a command. The text is parsed, then decode walks the fields
 * and stops at the first refusal, which body_to_command turns into the error text. Fields that
 * make a command usable are strict, while enabled, usage and updatedAtMs fall back to a default
 * when their values are odd. Top-level keys it does not know are kept in extra instead of being
 * dropped.
 */
#include <set>

#include "quorvel_core/strict_json.hpp"
#include "quorvel_sync/record.hpp"

namespace quorvel_sync::record {
namespace {

using json = nlohmann::json;

// Holds a view, not a copy, so it may only point at text that outlives it, such as the constants
// in texts.
struct Refusal {
  std::string_view text;
};
using Read = std::expected<void, Refusal>;

Refusal malformed() { return Refusal{texts::malformed}; }

// Both tests are needed: the parser marks 5 as unsigned, but a json built from a signed 5 is not.
// 5.0 is a float and fails both.
bool is_non_negative_integer(const json& value) {
  if (value.is_number_unsigned()) return true;
  return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

// A string where missing and null count as empty; any other type is malformed.
Read read_text(const json& object, const char* key, std::string& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) return std::unexpected(malformed());
  out = found->get<std::string>();
  return {};
}

Read read_texts(const json& object, const char* key, std::vector<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_array()) return std::unexpected(malformed());
  for (const auto& item : *found) {
    if (!item.is_string()) return std::unexpected(malformed());
    out.push_back(item.get<std::string>());
  }
  return {};
}

// A bad count is no reason to refuse a record: -3, "5" and 9223372036854775808 all give 0. The
// unsigned check must precede the int64 read, where that last value would wrap to a negative
// number.
std::int64_t lenient_count(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !is_non_negative_integer(*found)) return 0;
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  return found->get<std::int64_t>();
}

Read read_env(const json& binding, std::map<std::string, std::string>& out) {
  auto found = binding.find("env");
  if (found == binding.end() || found->is_null()) return {};
  if (!found->is_object()) return std::unexpected(malformed());
  for (const auto& [name, value] : found->items()) {
    if (!value.is_string()) return std::unexpected(malformed());
    out.emplace(name, value.get<std::string>());
  }
  return {};
}

std::expected<DecodedRecord, Refusal> decode(const json& root) {
  if (!root.is_object()) return std::unexpected(malformed());
  // The version is judged before the other fields, so a body of just {"v":2} is reported as a
  // newer format and not as malformed. Version 0 is malformed, and 1 is the one accepted.
  auto v = root.find("v");
  if (v == root.end() || !is_non_negative_integer(*v)) return std::unexpected(malformed());
  if (v->get<std::uint64_t>() == 0) return std::unexpected(malformed());
  if (v->get<std::uint64_t>() >= 2) return std::unexpected(Refusal{texts::newer_format});
  auto type = root.find("type");
  if (type == root.end() || !type->is_string()) return std::unexpected(malformed());
  if (*type != "command") return std::unexpected(Refusal{texts::newer_format});
  auto intent = root.find("intent");
  auto binding = root.find("binding");
  if (intent == root.end() || !intent->is_object() || binding == root.end() || !binding->is_object()) {
    return std::unexpected(malformed());
  }
  auto kind = intent->find("kind");
  if (kind == intent->end() || !kind->is_string()) return std::unexpected(malformed());
  if (*kind != "open" && *kind != "program") return std::unexpected(Refusal{texts::newer_format});

  DecodedRecord out;
  quorvel_core::Command& command = out.command;
  command.kind = *kind == "program" ? quorvel_core::ActionKind::program : quorvel_core::ActionKind::open;
  if (auto env = read_env(*binding, command.env); !env) return std::unexpected(env.error());
  // Both reads run before the loop does, as the list is built first; the loop then returns the
  // earliest error in list order.
  for (auto read : {read_text(*intent, "alias", command.alias), read_text(*binding, "target", command.target)}) {
    if (!read) return std::unexpected(read.error());
  }
  // A missing or null alias or target comes back from read_text as empty without an error, so this
  // is where the two become required.
  if (command.alias.empty() || command.target.empty()) return std::unexpected(malformed());
  for (auto read :
       {read_texts(*intent, "extraAliases", command.extra_aliases), read_text(*intent, "category", command.category),
        read_text(*intent, "title", command.title), read_texts(*binding, "args", command.args),
        read_text(*binding, "workingDir", command.working_dir)}) {
    if (!read) return std::unexpected(read.error());
  }

  auto enabled = root.find("enabled");
  // On unless the value is exactly the boolean false; 0 or the text "false" leaves the command
  // enabled.
  command.enabled = enabled == root.end() || !enabled->is_boolean() || enabled->get<bool>();
  if (auto usage = root.find("usage"); usage != root.end() && usage->is_object()) {
    out.usage = Usage{lenient_count(*usage, "launchCount"), lenient_count(*usage, "lastLaunchMs")};
  }
  if (auto updated = root.find("updatedAtMs"); updated != root.end()) {
    if (updated->is_number_integer() &&
        (!updated->is_number_unsigned() || updated->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))) {
      out.updated_at_ms = updated->get<std::int64_t>();
    }
  }
  static const std::set<std::string> known = {"v",       "type",  "intent",      "binding",
                                              "enabled", "usage", "updatedAtMs", "createdAtMs"};
  // createdAtMs counts as known but is not copied out, so it does not show up in extra, while a
  // key such as mac does.
  for (const auto& [key, value] : root.items()) {
    if (!known.contains(key)) out.extra.emplace(key, value);
  }
  return out;
}

}  // namespace

std::expected<DecodedRecord, std::string> body_to_command(std::string_view body) {
  auto parsed = quorvel_core::parse_json_strict(body);
  if (!parsed) return std::unexpected(std::string(texts::malformed));
  auto decoded = decode(*parsed);
  if (!decoded) return std::unexpected(std::string(decoded.error().text));
  return std::move(*decoded);
}

}  // namespace quorvel_sync::record
