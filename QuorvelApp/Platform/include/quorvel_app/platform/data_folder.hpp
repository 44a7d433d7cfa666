#pragma once
// Where the engine keeps its data. The single-instance lock and the instance channel live in that folder and are
// taken before the engine opens, so this answers exactly as the engine's own rule does.

#include <optional>
#include <string>

namespace quorvel_app::platform {

// `dataDir` as given when set (not made absolute, as the engine keeps it); otherwise HOME (or "/" when unset)
// followed by "Library/Application Support/Quorvel" in "prod" mode and ".../Quorvel-Dev" in any other mode.
std::string resolveDataFolder(const std::string& mode, const std::optional<std::string>& dataDir, const char* home);

// Same, with HOME read from the environment.
std::string resolveDataFolder(const std::string& mode, const std::optional<std::string>& dataDir);

// Whether `dataDir` names the mode's default folder (none given, or the same folder written another way). Only
// that folder's instance writes the desktop's entries (URL handler, autostart): they start the app without
// --data-dir, so a start on another folder must leave them alone.
bool isDefaultDataFolder(const std::string& mode, const std::optional<std::string>& dataDir, const char* home);
bool isDefaultDataFolder(const std::string& mode, const std::optional<std::string>& dataDir);

}  // namespace quorvel_app::platform
