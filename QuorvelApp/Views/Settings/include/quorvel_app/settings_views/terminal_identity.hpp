#pragma once
// The identifier stored for a terminal chosen with "其他…": the bundle identifier of an application
// bundle (its Contents/Info.plist), or the desktop-entry name of a Linux application
// ("org.gnome.Terminal" for org.gnome.Terminal.desktop). Nothing for anything else.

#include <optional>
#include <string>

namespace quorvel_app::settings_views {

std::optional<std::string> terminalIdentity(const std::string& path);

}  // namespace quorvel_app::settings_views
