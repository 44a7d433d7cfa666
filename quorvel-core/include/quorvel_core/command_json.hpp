#pragma once
// The JSON form of a command. Written as a value tree, objects get their keys in ascending byte order (that is
// how nlohmann::json keeps them); written directly as text, the keys follow the declaration order of Command.
// Reading does not validate: whoever stores a command runs Command::validate.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_core/command.hpp"

namespace quorvel_core {

// All twelve keys, as a value tree.
nlohmann::json command_to_json(const Command& command);

// All twelve keys in declaration order, compact UTF-8 text.
std::string command_to_text(const Command& command);

// Reads a command from a JSON object. Missing required keys (id, alias, title, target, kind, enabled,
// revision), a value of the wrong type or an unknown kind are refused; extra_aliases, category, args,
// working_dir and env default to empty; unknown keys are ignored. The error is an English description.
std::expected<Command, std::string> command_from_json(const nlohmann::json& value);

// Parses the text strictly (a repeated key is refused) and reads the command from it.
std::expected<Command, std::string> command_from_text(std::string_view text);

// The kind as a JSON value ("open" or "program") and as JSON text, quotation marks included.
nlohmann::json action_kind_to_json(ActionKind kind);
std::string action_kind_to_json_text(ActionKind kind);
std::expected<ActionKind, std::string> action_kind_from_json(const nlohmann::json& value);
std::expected<ActionKind, std::string> action_kind_from_json_text(std::string_view text);

// The parts of a command that are stored as JSON of their own: a list of strings (args, extra_aliases) and an
// object of strings (env).
std::expected<std::vector<std::string>, std::string> string_list_from_json(const nlohmann::json& value);
std::expected<std::map<std::string, std::string>, std::string> string_map_from_json(const nlohmann::json& value);

}  // namespace quorvel_core
