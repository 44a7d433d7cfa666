#pragma once
// The system log stand-in: one line per message on standard error, which the journal keeps when the desktop
// starts the app. Warnings carry the error type, as the system log would record them.

#include <string>

#include "quorvel_app/shell/app_log.hpp"

namespace quorvel_app::platform {

class StderrLogSink final : public LogSink {
 public:
  // `subsystem`: the app's identifier, ".dev" appended in the development mode.
  explicit StderrLogSink(std::string subsystem);
  void write(LogLevel level, std::string_view message) override;

  // The line written for a message, line feed included.
  static std::string formatLine(const std::string& subsystem, LogLevel level, std::string_view message);

 private:
  std::string subsystem_;
};

}  // namespace quorvel_app::platform
