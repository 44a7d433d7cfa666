#pragma once
// The eight command types the editors offer, and the terminal application that runs a terminal command.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_app::manager {

class AppLookup;

// In the order every list of types shows them.
enum class CommandKind { app, path, url, webSearch, openWith, program, terminal, shortcut };

inline constexpr std::array<CommandKind, 8> allCommandKinds = {
    CommandKind::app,      CommandKind::path,    CommandKind::url,      CommandKind::webSearch,
    CommandKind::openWith, CommandKind::program, CommandKind::terminal, CommandKind::shortcut};

std::string_view rawValue(CommandKind kind);
std::string_view label(CommandKind kind);
// Exact comparison; any other text is no kind.
std::optional<CommandKind> commandKindFromRaw(std::string_view raw);

inline constexpr std::string_view appleTerminalBundleId = "com.apple.Terminal";
inline constexpr std::string_view itermBundleId = "com.googlecode.iterm2";

enum class TerminalChoice { terminal, iterm, other };

std::string_view rawValue(TerminalChoice choice);
std::optional<TerminalChoice> terminalChoiceFromRaw(std::string_view raw);
// "com.apple.Terminal" and "" are the terminal, iTerm's identifier is iTerm, anything else is other.
TerminalChoice terminalChoiceFor(std::string_view bundleId);
// The display name of the application found for the identifier; the identifier itself when none is found.
std::string terminalAppName(std::string_view bundleId, const AppLookup& lookup);
// What the terminal chooser offers for the current terminal identifier (possibly empty), in order.
std::vector<std::pair<TerminalChoice, std::string>> terminalOptions(std::string_view current, const AppLookup& lookup);

}  // namespace quorvel_app::manager
