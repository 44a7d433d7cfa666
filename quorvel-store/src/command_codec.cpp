/*
 * Turns a command's kind, arguments and environment into the JSON text of their columns and back,
 * and passes trimming, normalizing and validation on to quorvel_core. Each encoder has a decoder
 * that must accept what it writes. Decoders return a failure as a message, which load_commands
 * passes on instead of skipping the row.
 */
#include "command_codec.hpp"

#include "quorvel_core/command_json.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/strict_json.hpp"

namespace quorvel_store {

std::string trim_white(std::string_view text) { return std::string(quorvel_core::trim_white_space(text)); }

std::string normalize_text(std::string_view text) { return quorvel_core::normalize(text); }

// Works on a copy, so the caller's command keeps its texts. An extra alias of white space alone
// becomes empty but stays in the list; rejecting it is left to validation.
Command trimmed(const Command& command) {
  Command out = command;
  out.alias = trim_white(command.alias);
  out.title = trim_white(command.title);
  out.target = trim_white(command.target);
  out.category = trim_white(command.category);
  for (auto& alias : out.extra_aliases) alias = trim_white(alias);
  return out;
}

Command make_command(std::string_view alias, std::string_view title, std::string_view target) {
  return Command::create(alias, title, target);
}

// The sense is turned round: a value means the command is invalid, so callers write `if (auto
// invalid = ...)`.
std::optional<std::string> validation_message(const Command& command) {
  if (auto valid = command.validate(); !valid) return valid.error();
  return std::nullopt;
}

std::optional<std::string> category_message(std::string_view category) {
  if (auto valid = quorvel_core::validate_category(category); !valid) return valid.error();
  return std::nullopt;
}

std::string encode_kind(ActionKind kind) { return quorvel_core::action_kind_to_json_text(kind); }

std::string encode_args(const std::vector<std::string>& args) { return quorvel_core::dump_json(nlohmann::json(args)); }

std::string encode_env(const EnvMap& env) { return quorvel_core::dump_json(nlohmann::json(env)); }

// The two texts the store writes are answered without a parser, as are the empty lists below: most commands
// have no arguments and no environment.
Result<ActionKind> decode_kind(const std::string& text) {
  // The compared text includes the JSON quotes, so the stored value is six characters long for
  // open. Any other spelling goes to the parser.
  if (text == R"("open")") return ActionKind::open;
  if (text == R"("program")") return ActionKind::program;
  return quorvel_core::action_kind_from_json_text(text);
}

Result<std::vector<std::string>> decode_args(const std::string& text) {
  if (text == "[]") return std::vector<std::string>{};
  auto value = quorvel_core::parse_json_strict(text);
  if (!value) return std::unexpected(value.error());
  // Text can be valid JSON without being a list of strings, so the conversion is a step of its own
  // after parsing.
  return quorvel_core::string_list_from_json(*value);
}

Result<EnvMap> decode_env(const std::string& text) {
  // load_commands also selects this literal for schemas below version 2, which have no env column.
  if (text == "{}") return EnvMap{};
  auto value = quorvel_core::parse_json_strict(text);
  if (!value) return std::unexpected(value.error());
  return quorvel_core::string_map_from_json(*value);
}

}  // namespace quorvel_store
