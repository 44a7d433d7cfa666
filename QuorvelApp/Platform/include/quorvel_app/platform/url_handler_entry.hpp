#pragma once
// Registers the program as the desktop's handler of its URL scheme: a desktop entry in
// $XDG_DATA_HOME/applications declaring x-scheme-handler/<scheme>, whose Exec passes the URL as an argument
// (with the data folder the app runs on, when one was given).

#include <expected>
#include <optional>
#include <string>

namespace quorvel_app::platform {

struct UrlHandlerEntry {
  std::string scheme;  // "quorvel" or "quorvel-dev"
  std::string appName;
  std::string executable;
  std::optional<std::string> dataDir;

  std::string fileName() const { return scheme + ".desktop"; }
  std::string text() const;
  // Writes it under `applicationsFolder` (default: $XDG_DATA_HOME/applications) unless it already says so.
  std::expected<void, std::string> install(const std::optional<std::string>& applicationsFolder = {}) const;
};

}  // namespace quorvel_app::platform
