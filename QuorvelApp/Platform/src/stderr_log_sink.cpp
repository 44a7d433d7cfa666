#include "quorvel_app/platform/stderr_log_sink.hpp"

#include <unistd.h>

#include <cerrno>

namespace quorvel_app::platform {

StderrLogSink::StderrLogSink(std::string subsystem) : subsystem_(std::move(subsystem)) {}

std::string StderrLogSink::formatLine(const std::string& subsystem, LogLevel level, std::string_view message) {
  const std::string_view type = level == LogLevel::info ? "info" : "error";
  std::string line = subsystem + "[app] " + std::string(type) + ": ";
  // One message, one line: breaks inside it would read as separate entries.
  for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line + "\n";
}

void StderrLogSink::write(LogLevel level, std::string_view message) {
  const std::string line = formatLine(subsystem_, level, message);
  // One write per line, so lines of concurrent threads never interleave.
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace quorvel_app::platform
