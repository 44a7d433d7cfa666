#pragma once
// The whole life of the sync helper: parse the command line, load the session and master key, then answer one
// request line after another on standard input and output until "shutdown", the end of input, or an I/O failure.
//
//   quorvel-sync --data-dir <dir> [--install-id <id>] [--server <url>]
//
// Exit statuses: 0 after "shutdown" or at the end of input; 1 when reading input or writing a response fails;
// 2 for a command-line error (its message, one line, goes to the error descriptor).

#include <span>
#include <string>

#include "quorvel_sync_gateway/platform.hpp"

namespace quorvel_sync_gateway {

// Descriptors the helper talks over; the program uses the standard three.
struct RunIo {
  int input_fd = 0;
  int output_fd = 1;
  int error_fd = 2;
};

// `args` excludes the program name. Ignores SIGPIPE for the process, so that a closed output pipe is a write
// failure (status 1) rather than a silent death.
int run(std::span<const std::string> args, GatewayPlatform platform, RunIo io = {});

}  // namespace quorvel_sync_gateway
