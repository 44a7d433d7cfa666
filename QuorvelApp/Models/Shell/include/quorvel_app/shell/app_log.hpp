#pragma once
// The front end's log: every message goes to the system log sink and, while an engine is set, also to the engine's
// log through "log.write". Callable from any thread; logging never fails its caller.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorvel_app {

class Engine;

enum class LogLevel { info, warn, error };

// "info", "warn" or "error": the level sent to the engine.
std::string_view levelText(LogLevel level);

// The system log stand-in (the platform writes to the journal or standard error).
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Warnings go to the system log with the error type, like errors.
  virtual void write(LogLevel level, std::string_view message) = 0;
};

class AppLog {
 public:
  AppLog() = default;

  // The process-wide log.
  static AppLog& shared();

  void setSink(std::shared_ptr<LogSink> sink);
  // Held weakly; cleared at termination.
  void setEngine(const std::shared_ptr<Engine>& engine);
  void clearEngine();

  void info(std::string_view message);
  void warn(std::string_view message);
  void error(std::string_view message);
  void write(LogLevel level, std::string_view message);

 private:
  std::mutex mutex_;
  std::shared_ptr<LogSink> sink_;
  std::weak_ptr<Engine> engine_;
};

}  // namespace quorvel_app
