/*
 * Gives each stored command one of eight user-facing types and checks that the two agree.
 * derive_type works out the type from kind, target, arguments and binding. For an edited command,
 * encode fills in the parts its type dictates, and validate_typed then checks the fields and
 * derives the type again to confirm it. The JSON functions carry the type and binding alongside
 * the plain command.
 */
#include "quorvel_mac_core/command_type.hpp"

#include <array>

#include <quorvel_core/command_json.hpp>
#include <quorvel_core/normalize.hpp>

#include "operations/command_type_texts.hpp"

namespace quorvel_mac_core::command_type {
namespace {

using quorvel_core::ActionKind;
using quorvel_core::Command;

struct TypeInfo {
  std::string_view name;
  std::string_view label;
};
// Must stay in the order of the CommandType enumerators: the name and label functions index it by
// enum value, and parse_command_type casts an index back to the enum.
constexpr std::array<TypeInfo, 8> kTypes = {{
    {"app", "应用"},
    {"path", "文件或文件夹"},
    {"url", "网址"},
    {"web_search", "网页搜索"},
    {"open_with", "用指定应用打开"},
    {"program", "程序"},
    {"terminal", "终端命令"},
    {"shortcut", "快捷指令"},
}};

constexpr std::string_view kQuery = "{query}";
constexpr std::string_view kShell = "/bin/zsh";
constexpr std::string_view kShortcutsTool = "/usr/bin/shortcuts";

// Absolute and, with trailing "/" removed, ending in ".app" (case matters).
bool is_app_path(std::string_view t) {
  if (!t.starts_with('/')) return false;
  while (t.ends_with('/')) t.remove_suffix(1);
  return t.ends_with(".app");
}

bool has_scheme(std::string_view t) {
  auto colon = t.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(t[0])) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = t[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool blank(std::string_view s) { return quorvel_core::trim_white_space(s).empty(); }

bool has_binding(const CommandDto& dto, BindingRole role) { return dto.binding && dto.binding->role == role; }

Result<void> refuse(std::string_view message) { return fail(ErrorCode::invalid_argument, std::string(message)); }

}  // namespace

std::string_view command_type_name(CommandType type) { return kTypes[static_cast<std::size_t>(type)].name; }
std::string_view command_type_label(CommandType type) { return kTypes[static_cast<std::size_t>(type)].label; }

std::optional<CommandType> parse_command_type(std::string_view text) {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i].name == text) return static_cast<CommandType>(i);
  }
  return std::nullopt;
}

// Names the one binding role a type can carry. The types under default have none, so encode drops
// any binding they come with.
std::optional<BindingRole> role_for_type(CommandType type) {
  switch (type) {
    case CommandType::app: return BindingRole::app;
    case CommandType::open_with: return BindingRole::open_with;
    case CommandType::terminal: return BindingRole::in_terminal;
    default: return std::nullopt;
  }
}

// A binding decides before the target is looked at, since the command alone cannot show it: a
// terminal command without its binding is just a program that runs a shell. The order of the later
// tests matters too, because the first match wins.
CommandType derive_type(const Command& command, const std::optional<Binding>& binding) {
  if (binding) {
    switch (binding->role) {
      case BindingRole::app: return CommandType::app;
      case BindingRole::open_with: return CommandType::open_with;
      case BindingRole::in_terminal: return CommandType::terminal;
    }
  }
  std::string_view t = quorvel_core::trim_white_space(command.target);
  if (command.kind == ActionKind::program) {
    // Other uses of the shortcuts tool, such as a first argument of "list", stay plain programs.
    bool shortcut = t == kShortcutsTool && !command.args.empty() && command.args.front() == "run";
    return shortcut ? CommandType::shortcut : CommandType::program;
  }
  // Must come before the path test, which would also match: "/Applications/A.app/" is an app,
  // "/tmp/a" a path. "~/A.app" counts as a path, because is_app_path wants a leading slash.
  if (is_app_path(t)) return CommandType::app;
  if (t.starts_with('/') || t.starts_with('~')) return CommandType::path;
  if (t.find(kQuery) != std::string_view::npos) return CommandType::web_search;
  return CommandType::url;
}

CommandDto CommandDto::from_command(Command command, std::optional<Binding> binding) {
  CommandType type = derive_type(command, binding);
  return CommandDto{std::move(command), std::move(binding), type};
}

// Sets kind from the type, and for terminal and shortcut also the fixed tool as target. Arguments
// are left alone, so a wrong argument list is still there for validate_typed to refuse.
CommandDto CommandDto::encode(CommandDto dto) {
  CommandType type = dto.command_type;
  bool program = type == CommandType::program || type == CommandType::terminal || type == CommandType::shortcut;
  dto.command.kind = program ? ActionKind::program : ActionKind::open;
  if (type == CommandType::terminal) dto.command.target = std::string(kShell);
  if (type == CommandType::shortcut) dto.command.target = std::string(kShortcutsTool);
  auto role = role_for_type(type);
  // Keeps a binding only if its role fits the type and its value is not blank. One left over from
  // an earlier type would otherwise win in derive_type.
  if (!role || !dto.binding || dto.binding->role != *role || blank(dto.binding->value)) dto.binding.reset();
  return dto;
}

nlohmann::json CommandDto::to_json() const {
  nlohmann::json out = quorvel_core::command_to_json(command);
  out["binding"] = binding ? binding->to_json() : nlohmann::json(nullptr);
  out["command_type"] = std::string(command_type_name(command_type));
  return out;
}

// Checks form only: the type is taken as given and not compared with the command, which is the job
// of validate_typed.
std::expected<CommandDto, std::string> CommandDto::from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::unexpected("command must be an object");
  auto type_it = value.find("command_type");
  if (type_it == value.end() || !type_it->is_string()) return std::unexpected("command_type is missing");
  auto type = parse_command_type(type_it->get_ref<const std::string&>());
  if (!type) return std::unexpected("unknown command_type");

  std::optional<Binding> binding;
  // A missing or null binding means none. Both {"role": "app", "value": "x"} and ["app", "x"] are
  // read, though to_json writes only the object form.
  if (auto b = value.find("binding"); b != value.end() && !b->is_null()) {
    const nlohmann::json* role = nullptr;
    const nlohmann::json* bound = nullptr;
    if (b->is_object() && b->contains("role") && b->contains("value")) {
      role = &(*b)["role"];
      bound = &(*b)["value"];
    } else if (b->is_array() && b->size() == 2) {
      role = &(*b)[0];
      bound = &(*b)[1];
    } else {
      return std::unexpected("binding must be {role, value} or [role, value]");
    }
    if (!role->is_string() || !bound->is_string()) return std::unexpected("binding holds a non-string");
    auto parsed = parse_binding_role(role->get_ref<const std::string&>());
    if (!parsed) return std::unexpected("unknown binding role");
    binding = Binding{*parsed, bound->get<std::string>()};
  }

  // Works on a copy without the two extra keys, so command_from_json sees just the fields of a
  // plain command.
  nlohmann::json rest = value;
  rest.erase("binding");
  rest.erase("command_type");
  auto command = quorvel_core::command_from_json(rest);
  if (!command) return std::unexpected(command.error());
  return CommandDto{std::move(*command), std::move(binding), *type};
}

// Checks the rules of the claimed type first, so the user gets a specific sentence, and compares
// with the derived type last. The target is trimmed for these tests but not changed in the
// command.
Result<void> validate_typed(const CommandDto& dto) {
  const Command& c = dto.command;
  std::string_view t = quorvel_core::trim_white_space(c.target);
  switch (dto.command_type) {
    case CommandType::app:
      if (!is_app_path(t)) return refuse(texts::kAppPath);
      break;
    case CommandType::url:
    case CommandType::web_search: {
      if (!has_scheme(t)) return refuse(texts::kNeedsScheme);
      bool has_query = t.find(kQuery) != std::string_view::npos;
      if (dto.command_type == CommandType::url && has_query) return refuse(texts::kUrlHasQuery);
      if (dto.command_type == CommandType::web_search && !has_query) return refuse(texts::kSearchNeedsQuery);
      break;
    }
    case CommandType::program:
      if (!t.starts_with('/')) return refuse(texts::kProgramPath);
      break;
    case CommandType::terminal:
      // Expects exactly what encode and the editor's arguments make together: the shell as target,
      // then "-lc" and a script that is not blank.
      if (t != kShell || c.args.size() != 2 || c.args[0] != "-lc" || blank(c.args[1])) {
        return refuse(texts::kEmptyScript);
      }
      if (!has_binding(dto, BindingRole::in_terminal)) return refuse(texts::kNeedsTerminal);
      break;
    case CommandType::shortcut:
      if (t != kShortcutsTool || c.args.size() != 2 || c.args[0] != "run" || blank(c.args[1])) {
        return refuse(texts::kShortcutName);
      }
      break;
    case CommandType::path:
    case CommandType::open_with:
      // Narrower than derive_type, which takes any leading "~": "~bob/x" derives as path but is
      // refused here.
      if (!t.starts_with('/') && !t.starts_with("~/")) return refuse(texts::kPathNeeded);
      if (dto.command_type == CommandType::open_with && !has_binding(dto, BindingRole::open_with)) {
        return refuse(texts::kNeedsOpener);
      }
      break;
  }
  // Catches what the cases above let through. A path command with target "/Applications/A.app"
  // passes its own case but derives as app, and a url command whose kind is program derives as
  // program. The message names the derived type.
  CommandType derived = derive_type(c, dto.binding);
  if (derived != dto.command_type) {
    return fail(ErrorCode::invalid_argument, texts::type_mismatch(command_type_label(derived)));
  }
  return {};
}

}  // namespace quorvel_mac_core::command_type
