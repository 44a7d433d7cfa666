#pragma once
// The helper's command line: --data-dir <dir> (required), --install-id <id>, --server <url>; each option takes
// the next argument as its value and may be given once.

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "quorvel_cloud/server_url.hpp"

namespace quorvel_sync_gateway {

struct CommandLine {
  std::string data_dir;
  std::optional<std::string> install_id;  // 1 to 64 ASCII letters, digits and "-"
  quorvel_cloud::ServerUrl server;        // the default cloud endpoint when not given
};

// The first error met, as the one-line message for standard error.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string> args);

}  // namespace quorvel_sync_gateway
