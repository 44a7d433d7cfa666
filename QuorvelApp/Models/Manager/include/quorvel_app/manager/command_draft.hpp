#pragma once
// The editable copy of one user command. Both editors work on it: it is read from the command object of
// "commands.get" or "commands.draft_for_item", keeps every field in a form a text field or switch edits, and turns
// back into the parameters of "commands.save". Those bytes are also its fingerprint: owners compare them with the
// bytes taken at load time to tell unsaved edits, so equal drafts always give equal bytes (keys sorted, compact).
// The draft validates nothing; the engine does on save.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/manager/command_kind.hpp"
#include "quorvel_app/manager/file_picker.hpp"

namespace quorvel_app::manager {

class AppLookup;

// How the editors offer a draft's arguments.
enum class ArgsAccess { none, editable, readOnly };

class CommandDraft {
 public:
  // None when the bytes are no JSON or their top level is not an object.
  static std::optional<CommandDraft> fromJson(std::string_view bytes);
  static std::optional<CommandDraft> fromValue(const nlohmann::json& object);

  // Every key of the loaded command; keys the form does not edit travel back unchanged.
  nlohmann::json raw = nlohmann::json::object();
  std::string commandType = "path";
  std::string alias;
  std::string title;
  std::string target;
  std::vector<std::string> args;
  std::string bindingValue;
  std::optional<std::string> bindingRole;
  std::string extraAliasesText;
  std::string workingDir;
  std::string category;
  bool enabled = true;
  // Given to a draft that becomes a terminal command without a terminal; not part of the fingerprint.
  std::string defaultTerminal{appleTerminalBundleId};

  // The one-line form of the arguments; assigning it re-derives `args` (split at spaces, empty parts dropped).
  const std::string& argsText() const { return argsText_; }
  void setArgsText(std::string text);

  std::int64_t id() const;
  CommandKind kind() const;
  void setKind(CommandKind kind);
  std::vector<std::string> extraAliases() const;

  std::string script() const;
  void setScript(std::string script);
  std::string shortcutName() const;
  void setShortcutName(std::string name);
  std::string terminalBundleId() const;
  std::string openWithAppName(const AppLookup& lookup) const;
  FilePickerOptions targetPickerOptions() const;
  // Programs edit their arguments. An application takes none (the engine refuses an application command with
  // arguments), so its form offers none, unless the command carries some anyway: those show read-only beside the
  // engine's reason, and the kind "程序" edits them. Other kinds keep theirs in args (script, shortcut) or send none.
  ArgsAccess argsAccess() const;

  // The list editor keeps elements with spaces and empty elements; argsText only mirrors them.
  void setArg(std::string text, std::size_t index);
  void appendArg();
  void removeArg(std::size_t index);

  void applyPickedTarget(const std::string& path, const AppLookup& lookup);
  void applyPickedOpenWithApp(const std::string& path, const AppLookup& lookup);
  void applyPickedTerminalApp(const std::string& path, const AppLookup& lookup);
  void setBinding(std::string_view role, const std::string& appPath, const AppLookup& lookup);

  // The parameter bytes of "commands.save"; never fails.
  std::string saveParams() const;

 private:
  void mirrorArgs();
  std::string argsText_;
};

// Trims the tab and the Unicode space separators at both ends; line breaks stay.
std::string trimSpaces(std::string_view text);

}  // namespace quorvel_app::manager
