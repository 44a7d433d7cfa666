#pragma once
// Where the platform finds the programs it runs, and how long it waits for them. Production uses the defaults;
// tests point the paths at small scripts and shorten the waits.

#include <chrono>
#include <filesystem>

namespace quorvel_mac_sys {

struct PlatformTools {
  std::filesystem::path open = "/usr/bin/open";
  std::filesystem::path shortcuts = "/usr/bin/shortcuts";
  std::filesystem::path mdfind = "/usr/bin/mdfind";
  std::filesystem::path xdg_open = "/usr/bin/xdg-open";
  std::filesystem::path gdbus = "/usr/bin/gdbus";
  std::filesystem::path dbus_send = "/usr/bin/dbus-send";
  // A launch tool still running after this long has accepted the request.
  std::chrono::milliseconds open_wait{10'000};
  // One deadline for a list tool's output and exit together.
  std::chrono::milliseconds list_wait{5'000};
  // How long a terminal command file stays for the terminal to read it.
  std::chrono::milliseconds command_file_lifetime{60'000};
};

}  // namespace quorvel_mac_sys
