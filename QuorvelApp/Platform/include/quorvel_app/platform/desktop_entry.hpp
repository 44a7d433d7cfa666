#pragma once
// XDG desktop entries: the login item (an autostart entry) and the handler of the app's URL scheme are both
// small .desktop files written atomically.

#include <expected>
#include <string>
#include <vector>

namespace quorvel_app::platform {

// One argument of an Exec line: quoted, with the characters the desktop entry format reserves escaped, and
// "%" doubled so that no field code is read into a path.
std::string desktopExecArgument(const std::string& argument);

struct DesktopEntry {
  std::string name;
  std::vector<std::string> exec;  // program and arguments, quoted when written
  std::string execFieldCode;      // appended unquoted, such as "%u"; empty for none
  std::string mimeType;           // e.g. "x-scheme-handler/quorvel;"
  bool noDisplay = false;

  std::string text() const;
};

// Writes through a temporary sibling, flushed and renamed; leaves an existing file with the same text untouched.
std::expected<void, std::string> writeDesktopFile(const std::string& path, const std::string& text);

// $XDG_CONFIG_HOME (else $HOME/.config) and $XDG_DATA_HOME (else $HOME/.local/share).
std::string xdgConfigHome();
std::string xdgDataHome();

}  // namespace quorvel_app::platform
