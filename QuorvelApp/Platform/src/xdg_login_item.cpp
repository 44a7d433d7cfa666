/*
 * Starting at login is decided by a desktop file in the autostart folder: enabling writes it,
 * disabling deletes it, and the status is read from disk on every call, so outside changes are
 * seen. A refusal given at construction blocks both changes but not the status.
 */
#include "quorvel_app/platform/xdg_login_item.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "quorvel_app/platform/desktop_entry.hpp"

namespace quorvel_app::platform {

XdgLoginItem::XdgLoginItem(std::string entryPath, std::string appName, std::vector<std::string> command,
                           std::optional<std::string> refusal)
    : entryPath_(std::move(entryPath)),
      appName_(std::move(appName)),
      command_(std::move(command)),
      refusal_(std::move(refusal)) {}

LoginItemStatus XdgLoginItem::status() const {
  std::ifstream entry(entryPath_);
  if (!entry) return LoginItemStatus::notRegistered;
  // A desktop that honours "Hidden=true" treats the entry as deleted.
  for (std::string line; std::getline(entry, line);) {
    if (line == "Hidden=true") return LoginItemStatus::notRegistered;
  }
  return LoginItemStatus::enabled;
}

std::expected<void, std::string> XdgLoginItem::setEnabled(bool enabled) {
  if (refusal_) return std::unexpected(*refusal_);
  if (!enabled) {
    // A file that is already gone counts as disabled; any other failure is returned as the
    // system's error text.
    if (std::remove(entryPath_.c_str()) != 0 && errno != ENOENT) return std::unexpected(std::strerror(errno));
    return {};
  }
  DesktopEntry entry{.name = appName_, .exec = command_, .execFieldCode = {}, .mimeType = {}, .noDisplay = false};
  return writeDesktopFile(entryPath_, entry.text() + "X-GNOME-Autostart-enabled=true\n");
}

std::string XdgLoginItem::defaultEntryPath(bool devMode) {
  // Each mode has its own file, so switching one on or off leaves the other alone.
  return xdgConfigHome() + (devMode ? "/autostart/quorvel-dev.desktop" : "/autostart/quorvel.desktop");
}

}  // namespace quorvel_app::platform
