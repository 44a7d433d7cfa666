#pragma once
// Registers the program as the desktop's handler of its URL scheme: a desktop entry in
// $XDG_DATA_HOME/applications declaring x-scheme-handler/<scheme>, whose Exec passes the URL as an argument. Only
// the instance of the default data folder writes it (the entry starts the app without --data-dir).

#include <expected>
#include <optional>
#include <string>

namespace quorvel_app::platform {

struct UrlHandlerEntry {
  std::string scheme;  // "quorvel" or "quorvel-dev"
  std::string appName;
  std::string executable;

  std::string fileName() const { return scheme + ".desktop"; }
  std::string mimeType() const { return "x-scheme-handler/" + scheme; }
  std::string text() const;
  // Writes it under `applicationsFolder` (default: $XDG_DATA_HOME/applications) unless it already says so.
  std::expected<void, std::string> install(const std::optional<std::string>& applicationsFolder = {}) const;
};

// Makes the entry the default handler of its scheme with `xdg-mime` unless the desktop already says so; nothing
// when the tool is not installed. `tool` is a path, or a name looked up on PATH. Waits for the tool: call it off
// the main thread.
std::expected<void, std::string> makeDefaultHandler(const UrlHandlerEntry& entry, const std::string& tool = "xdg-mime");

}  // namespace quorvel_app::platform
