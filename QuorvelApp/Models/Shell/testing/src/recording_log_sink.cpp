/*
 * Keeps log lines in memory behind a mutex, so a test can copy them all or ask for one by exact
 * level and whole message.
 */
#include "quorvel_app/shell/testing/recording_log_sink.hpp"

#include <algorithm>

namespace quorvel_app::testing {

void RecordingLogSink::write(LogLevel level, std::string_view message) {
  std::lock_guard lock(mutex_);
  // Copies the text, since the viewed characters may not outlive the call.
  lines_.emplace_back(level, std::string(message));
}

std::vector<std::pair<LogLevel, std::string>> RecordingLogSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RecordingLogSink::contains(LogLevel level, std::string_view message) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const auto& line) { return line.first == level && line.second == message; });
}

}  // namespace quorvel_app::testing
