/*
 * Turns a stored command's JSON into the fields an editing form works on, and turns those fields
 * back into save parameters. Loading keeps the whole source object beside the decoded fields, and
 * saving starts from that copy, so members the form knows nothing about go back unchanged. The
 * command type decides how the shared argument list is read: a terminal command holds "-lc" and a
 * script, a shortcut holds "run" and a name. It also decides which binding role counts, so type,
 * arguments and binding have to be changed with each other in mind.
 */
#include "quorvel_app/manager/command_draft.hpp"

#include "quorvel_app/manager/app_lookup.hpp"
#include "text_split.hpp"

namespace quorvel_app::manager {

namespace {

using nlohmann::json;

// A missing member and one of another type are treated alike: both give the fallback, so a badly
// typed field never fails the load.
std::string textOr(const json& object, const char* key, std::string fallback = {}) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

// A list of texts; one element of another type makes the whole list empty.
std::vector<std::string> textList(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return {};
  std::vector<std::string> out;
  for (const auto& element : *found) {
    if (!element.is_string()) return {};
    out.push_back(element.get<std::string>());
  }
  return out;
}

// Saving writes these as the target of shortcut and terminal commands, whatever the target field
// holds.
constexpr std::string_view shortcutsTool = "/usr/bin/shortcuts";
constexpr std::string_view terminalShell = "/bin/zsh";

}  // namespace

// Parsing without exceptions yields a discarded value on malformed text, which is turned into
// nullopt here. Valid JSON that is not an object is refused by fromValue.
std::optional<CommandDraft> CommandDraft::fromJson(std::string_view bytes) {
  json value = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return fromValue(value);
}

// Only a non-object fails; each absent or badly typed field takes a default instead, with "path"
// as the type and enabled as true. The arguments are mirrored last, since the text is built from
// the finished list.
std::optional<CommandDraft> CommandDraft::fromValue(const json& object) {
  if (!object.is_object()) return std::nullopt;
  CommandDraft draft;
  draft.raw = object;
  draft.commandType = textOr(object, "command_type", "path");
  draft.alias = textOr(object, "alias");
  draft.title = textOr(object, "title");
  draft.target = textOr(object, "target");
  draft.args = textList(object, "args");
  if (auto binding = object.find("binding"); binding != object.end() && binding->is_object()) {
    draft.bindingValue = textOr(*binding, "value");
    if (auto role = binding->find("role"); role != binding->end() && role->is_string())
      draft.bindingRole = role->get<std::string>();
  }
  draft.extraAliasesText = detail::joined(textList(object, "extra_aliases"), ", ");
  draft.workingDir = textOr(object, "working_dir");
  draft.category = textOr(object, "category");
  auto enabled = object.find("enabled");
  draft.enabled = enabled != object.end() && enabled->is_boolean() ? enabled->get<bool>() : true;
  draft.mirrorArgs();
  return draft;
}

// Rebuilds the one-line text from the list. The join is one-way: {"a b", "c"} shows as "a b c",
// and the boundary inside it survives only in args.
void CommandDraft::mirrorArgs() { argsText_ = detail::joined(args, " "); }

// Keeps the text as typed and derives the list from it. Calling mirrorArgs here would rewrite the
// text during typing and lose a trailing or doubled space.
void CommandDraft::setArgsText(std::string text) {
  argsText_ = std::move(text);
  args = detail::splitDroppingEmpty(argsText_, {" "});
}

// Gives 0 when the source object has no numeric id; a fractional number is truncated, so 7.0 reads
// as 7.
std::int64_t CommandDraft::id() const {
  auto found = raw.find("id");
  if (found == raw.end()) return 0;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) return static_cast<std::int64_t>(found->get<double>());
  return 0;
}

// An application's arguments are shown only when some are stored, and then read-only; saveParams
// still sends them.
ArgsAccess CommandDraft::argsAccess() const {
  switch (kind()) {
    case CommandKind::program: return ArgsAccess::editable;
    case CommandKind::app: return args.empty() ? ArgsAccess::none : ArgsAccess::readOnly;
    default: return ArgsAccess::none;
  }
}

// An unknown type behaves as a path in the form, while commandType keeps the original word and
// saveParams sends that word back.
CommandKind CommandDraft::kind() const { return commandKindFromRaw(commandType).value_or(CommandKind::path); }

void CommandDraft::setKind(CommandKind kind) {
  commandType = std::string(rawValue(kind));
  if (kind != CommandKind::terminal) return;
  // A list that already starts with "-lc" is kept, so choosing the terminal type again does not
  // erase its script.
  if (args.empty() || args.front() != "-lc") args = {"-lc", ""};
  // terminalBundleId answers only for the terminal type, so commandType must already be set above.
  // A binding left from another role reads as empty here and is replaced by the default terminal.
  if (terminalBundleId().empty()) {
    bindingRole = "in_terminal";
    bindingValue = defaultTerminal;
  }
}

// Splits on the Chinese comma as well as the ASCII comma and the space, so "a，b c" gives three
// aliases.
std::vector<std::string> CommandDraft::extraAliases() const {
  return detail::splitDroppingEmpty(extraAliasesText, {",", "，", " "});
}

std::string CommandDraft::script() const { return args.size() >= 2 && args[0] == "-lc" ? args[1] : std::string(); }
void CommandDraft::setScript(std::string script) { args = {"-lc", std::move(script)}; }

std::string CommandDraft::shortcutName() const {
  return args.size() >= 2 && args[0] == "run" ? args[1] : std::string();
}
void CommandDraft::setShortcutName(std::string name) { args = {"run", std::move(name)}; }

std::string CommandDraft::terminalBundleId() const {
  return commandType == "terminal" && bindingRole == "in_terminal" ? bindingValue : std::string();
}

// Falls back to the bundle identifier when no installed application is found for it.
std::string CommandDraft::openWithAppName(const AppLookup& lookup) const {
  if (commandType != "open_with" || bindingValue.empty()) return {};
  auto path = lookup.applicationPath(bindingValue);
  return path ? lookup.displayName(*path) : bindingValue;
}

FilePickerOptions CommandDraft::targetPickerOptions() const {
  auto kind = this->kind();
  if (kind == CommandKind::app) return FilePickerOptions::applications();
  FilePickerOptions options;
  options.files = true;
  options.directories = kind == CommandKind::path || kind == CommandKind::openWith;
  options.packagesAsDirectories = kind == CommandKind::program;
  return options;
}

void CommandDraft::setArg(std::string text, std::size_t index) {
  if (index >= args.size()) return;
  args[index] = std::move(text);
  mirrorArgs();
}

void CommandDraft::appendArg() {
  args.emplace_back();
  mirrorArgs();
}

void CommandDraft::removeArg(std::size_t index) {
  if (index >= args.size()) return;
  args.erase(args.begin() + static_cast<std::ptrdiff_t>(index));
  mirrorArgs();
}

void CommandDraft::applyPickedTarget(const std::string& path, const AppLookup& lookup) {
  target = path;
  if (kind() != CommandKind::app) return;
  bindingRole = "app";
  // An application without an identifier leaves this empty, and saveParams then sends no binding.
  // A title the user already entered is kept.
  bindingValue = lookup.bundleIdentifier(path).value_or("");
  if (title.empty()) title = lookup.displayName(path);
}

void CommandDraft::applyPickedOpenWithApp(const std::string& path, const AppLookup& lookup) {
  setBinding("open_with", path, lookup);
}

void CommandDraft::applyPickedTerminalApp(const std::string& path, const AppLookup& lookup) {
  setBinding("in_terminal", path, lookup);
}

// When the application has no identifier the previous binding stays whole, role and value
// together.
void CommandDraft::setBinding(std::string_view role, const std::string& appPath, const AppLookup& lookup) {
  auto identifier = lookup.bundleIdentifier(appPath);
  if (!identifier || identifier->empty()) return;
  bindingRole = std::string(role);
  bindingValue = *identifier;
}

// Overwrites the edited members on a copy of the source object. A terminal command with script
// "ls", for example, goes out with kind "program", target "/bin/zsh" and args ["-lc", "ls"].
std::string CommandDraft::saveParams() const {
  json command = raw;
  const bool programKind = commandType == "program" || commandType == "shortcut" || commandType == "terminal";
  command["command_type"] = commandType;
  command["alias"] = trimSpaces(alias);
  command["title"] = trimSpaces(title);
  command["extra_aliases"] = extraAliases();
  command["working_dir"] = trimSpaces(workingDir);
  command["category"] = trimSpaces(category);
  if (commandType == "shortcut")
    command["target"] = shortcutsTool;
  else if (commandType == "terminal")
    command["target"] = terminalShell;
  else
    command["target"] = target;
  command["kind"] = programKind ? "program" : "open";
  // An open command cannot carry an environment and the form has no editor to remove one, so a stored one would
  // make the command unsavable; open commands always send none.
  if (!programKind) command["env"] = json::object();
  const bool sendsArgs = programKind || commandType == "app";
  command["args"] = sendsArgs ? json(args) : json::array();
  command["enabled"] = enabled;

  json binding = nullptr;
  if (commandType == "open_with" && !bindingValue.empty())
    binding = {{"role", "open_with"}, {"value", bindingValue}};
  else if (commandType == "app" && bindingRole == "app" && !bindingValue.empty())
    binding = {{"role", "app"}, {"value", bindingValue}};
  else if (commandType == "terminal" && !terminalBundleId().empty())
    binding = {{"role", "in_terminal"}, {"value", terminalBundleId()}};
  // Written even when null, so a binding stored under an earlier type does not travel along from
  // the raw copy, as after a change from open_with to url.
  command["binding"] = binding;

  try {
    // The replace handler substitutes invalid UTF-8 instead of throwing, so one bad byte in a
    // field does not lose the whole command.
    return json{{"command", command}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const std::exception&) {
    return "{}";
  }
}

}  // namespace quorvel_app::manager
