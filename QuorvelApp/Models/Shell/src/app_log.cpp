/*
 * Sends each log message to two places that may both be absent: a local sink, and the engine's own
 * log call. Both targets share one mutex, which write holds only while copying them, so neither is
 * called under the lock.
 */
#include "quorvel_app/shell/app_log.hpp"

#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app {

std::string_view levelText(LogLevel level) {
  switch (level) {
    case LogLevel::info: return "info";
    case LogLevel::warn: return "warn";
    case LogLevel::error: return "error";
  }
  // Reached only by a value outside the enum, such as a cast integer; it is logged as "info".
  return "info";
}

AppLog& AppLog::shared() {
  static AppLog log;
  return log;
}

void AppLog::setSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void AppLog::setEngine(const std::shared_ptr<Engine>& engine) {
  std::lock_guard lock(mutex_);
  engine_ = engine;
}

void AppLog::clearEngine() {
  std::lock_guard lock(mutex_);
  engine_.reset();
}

void AppLog::info(std::string_view message) { write(LogLevel::info, message); }
void AppLog::warn(std::string_view message) { write(LogLevel::warn, message); }
void AppLog::error(std::string_view message) { write(LogLevel::error, message); }

void AppLog::write(LogLevel level, std::string_view message) {
  std::shared_ptr<LogSink> sink;
  std::shared_ptr<Engine> engine;
  {
    // lock() gives null once the engine's owners have let it go. A non-null result keeps the
    // engine alive until the forward below returns, even if clearEngine runs meanwhile.
    std::lock_guard lock(mutex_);
    sink = sink_;
    engine = engine_.lock();
  }
  if (sink) sink->write(level, message);
  // The forward's failure is dropped: logging never fails its caller and never logs about itself.
  if (engine) {
    (void)calls::logWrite(*engine, LogParams{std::string(levelText(level)), std::string(message)});
  }
}

}  // namespace quorvel_app
