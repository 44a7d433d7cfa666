/*
 * Maps command types and terminal choices between their enumerators, the words used in JSON and
 * the labels shown to the user. Command types go through one table, read by index in one direction
 * and searched in the other. Terminal choices are derived from a bundle identifier, and the option
 * list is built from the current identifier and the applications that the lookup finds.
 */
#include "quorvel_app/manager/command_kind.hpp"

#include "quorvel_app/manager/app_lookup.hpp"
#include "quorvel_app/manager/manager_texts.hpp"

namespace quorvel_app::manager {

namespace {
struct KindRow {
  CommandKind kind;
  std::string_view raw;
  std::string_view label;
};
// rawValue and label index this table by the enumerator's numeric value, so the rows must stand in
// enumerator order; a new type needs its row at the same position and a larger array size.
constexpr std::array<KindRow, 8> kindRows = {{
    {CommandKind::app, "app", texts::kindApp},
    {CommandKind::path, "path", texts::kindPath},
    {CommandKind::url, "url", texts::kindUrl},
    {CommandKind::webSearch, "web_search", texts::kindWebSearch},
    {CommandKind::openWith, "open_with", texts::kindOpenWith},
    {CommandKind::program, "program", texts::kindProgram},
    {CommandKind::terminal, "terminal", texts::kindTerminal},
    {CommandKind::shortcut, "shortcut", texts::kindShortcut},
}};
}  // namespace

std::string_view rawValue(CommandKind kind) { return kindRows[static_cast<std::size_t>(kind)].raw; }
std::string_view label(CommandKind kind) { return kindRows[static_cast<std::size_t>(kind)].label; }

// The match is exact and case-sensitive; an unknown word gives nullopt and the caller picks the
// fallback.
std::optional<CommandKind> commandKindFromRaw(std::string_view raw) {
  for (const auto& row : kindRows)
    if (row.raw == raw) return row.kind;
  return std::nullopt;
}

std::string_view rawValue(TerminalChoice choice) {
  switch (choice) {
    case TerminalChoice::terminal: return "terminal";
    case TerminalChoice::iterm: return "iterm";
    case TerminalChoice::other: return "other";
  }
  // Reached only by a value outside the enumerators.
  return "other";
}

std::optional<TerminalChoice> terminalChoiceFromRaw(std::string_view raw) {
  for (auto choice : {TerminalChoice::terminal, TerminalChoice::iterm, TerminalChoice::other})
    if (rawValue(choice) == raw) return choice;
  return std::nullopt;
}

// No identifier counts as Apple's terminal, so an unset binding never shows as "other".
TerminalChoice terminalChoiceFor(std::string_view bundleId) {
  if (bundleId.empty() || bundleId == appleTerminalBundleId) return TerminalChoice::terminal;
  if (bundleId == itermBundleId) return TerminalChoice::iterm;
  return TerminalChoice::other;
}

std::string terminalAppName(std::string_view bundleId, const AppLookup& lookup) {
  auto path = lookup.applicationPath(bundleId);
  if (!path) return std::string(bundleId);
  return lookup.displayName(*path);
}

std::vector<std::pair<TerminalChoice, std::string>> terminalOptions(std::string_view current, const AppLookup& lookup) {
  std::vector<std::pair<TerminalChoice, std::string>> options;
  options.emplace_back(TerminalChoice::terminal, std::string(texts::terminalLabel));
  // iTerm is also listed when it is the current choice but cannot be found, so the selection still
  // has an entry.
  if (current == itermBundleId || lookup.applicationPath(itermBundleId))
    options.emplace_back(TerminalChoice::iterm, std::string(texts::itermLabel));
  // The last entry carries the name of the current application when that is neither of the two
  // known terminals, else the generic label.
  options.emplace_back(TerminalChoice::other, terminalChoiceFor(current) == TerminalChoice::other
                                                  ? terminalAppName(current, lookup)
                                                  : std::string(texts::otherTerminalLabel));
  return options;
}

}  // namespace quorvel_app::manager
