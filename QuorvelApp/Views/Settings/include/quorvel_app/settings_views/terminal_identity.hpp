#pragma once
// The identifier stored for a terminal chosen with "其他…": the bundle identifier of an application
// bundle (its Contents/Info.plist). Nothing for anything else, a desktop entry included: the engine opens
// terminals by bundle only.

#include <optional>
#include <string>

namespace quorvel_app::settings_views {

std::optional<std::string> terminalIdentity(const std::string& path);

// The name the "其他…" choice shows for a stored terminal: the Name of the desktop entry with that identifier
// among the applications of the desktop, or the identifier itself when there is none.
std::string terminalDisplayName(const std::string& identifier);

}  // namespace quorvel_app::settings_views
