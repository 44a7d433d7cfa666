#pragma once
// How a Command meets its row: the JSON column encodings, trimming, and the model's rules the store applies.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_store/store.hpp"

namespace quorvel_store {

using EnvMap = decltype(Command{}.env);
using quorvel_core::ActionKind;

// The command's texts trimmed of white space as the writers store them (alias, title, target, extra aliases,
// category); args, working_dir and env stay as they are.
Command trimmed(const Command& command);
std::string trim_white(std::string_view text);
std::string normalize_text(std::string_view text);

Command make_command(std::string_view alias, std::string_view title, std::string_view target);
// The first rule the command breaks, or nothing when it is valid.
std::optional<std::string> validation_message(const Command& command);
std::optional<std::string> category_message(std::string_view category);

std::string encode_kind(ActionKind kind);
std::string encode_args(const std::vector<std::string>& args);
std::string encode_env(const EnvMap& env);
// Decoding failures carry the JSON reader's text.
Result<ActionKind> decode_kind(const std::string& text);
Result<std::vector<std::string>> decode_args(const std::string& text);
Result<EnvMap> decode_env(const std::string& text);

}  // namespace quorvel_store
