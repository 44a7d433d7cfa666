#pragma once
// A log sink that keeps every line, for tests that check what was logged.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quorvel_app/shell/app_log.hpp"

namespace quorvel_app::testing {

class RecordingLogSink : public LogSink {
 public:
  void write(LogLevel level, std::string_view message) override;
  std::vector<std::pair<LogLevel, std::string>> lines() const;
  bool contains(LogLevel level, std::string_view message) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace quorvel_app::testing
