// The form in which a command travels between the engine and the front end: the stored command, its Mac
// binding and the command type derived from both.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <quorvel_core/command.hpp>

#include "quorvel_mac_core/binding.hpp"
#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::command_type {

enum class CommandType { app, path, url, web_search, open_with, program, terminal, shortcut };

std::string_view command_type_name(CommandType type);
std::optional<CommandType> parse_command_type(std::string_view text);
// The Chinese label used in messages ("应用", "文件或文件夹", …).
std::string_view command_type_label(CommandType type);

// The role a binding must have for a type, if the type takes one.
std::optional<BindingRole> role_for_type(CommandType type);

CommandType derive_type(const quorvel_core::Command& command, const std::optional<Binding>& binding);

struct CommandDto {
  quorvel_core::Command command;
  std::optional<Binding> binding;
  CommandType command_type = CommandType::app;

  static CommandDto from_command(quorvel_core::Command command, std::optional<Binding> binding);
  // The form to store: kind and target follow the type, a binding survives only with the type's role.
  static CommandDto encode(CommandDto dto);
  // The fourteen keys as a value tree.
  nlohmann::json to_json() const;
  // The same as text, exactly as dump_json writes to_json(), without building the tree: a list of the whole
  // library is written this way.
  void append_json_text(std::string& out) const;
  // The editor's form; the error is an English description.
  static std::expected<CommandDto, std::string> from_json(const nlohmann::json& value);

  friend bool operator==(const CommandDto&, const CommandDto&) = default;
};

// Precise per-type checks, run on the result of `encode`.
Result<void> validate_typed(const CommandDto& dto);

}  // namespace quorvel_mac_core::command_type
