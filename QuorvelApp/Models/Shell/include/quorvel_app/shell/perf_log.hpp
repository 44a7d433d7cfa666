#pragma once
// The optional measurement log of `--perf-log`: one JSON line per event, appended, for measuring tools. Also keeps
// the named time marks ("hotkey", "edit") that later events measure from. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app {

class PerfLog {
 public:
  explicit PerfLog(const Clock& clock);

  // The process-wide log, on the system clock.
  static PerfLog& shared();

  void setPath(std::optional<std::string> path);
  const std::optional<std::string>& path() const { return path_; }
  // The uptime the entry point read first; read from the clock on first use when nobody set it.
  void setLaunchUptime(std::uint64_t uptimeNs);
  std::uint64_t launchUptime();

  // Stamps the mark with the clock's current uptime, replacing any earlier value.
  void mark(const std::string& name);
  std::optional<std::uint64_t> markValue(const std::string& name) const;
  // Answers the mark and removes it, so that no later event measures from it; nothing when it is not set.
  std::optional<std::uint64_t> takeMark(const std::string& name);

  // Writes {"event":…,"ms":…, extra fields sorted by name}; `ms` defaults to the time since launch.
  // Does nothing without a path.
  void record(const std::string& event, std::optional<double> ms = std::nullopt,
              const std::map<std::string, double>& fields = {});
  // Writes the time since the mark; nothing when the mark was never set.
  void recordSince(const std::string& event, const std::string& markName);
  // Writes the time since `markNs`, the uptime a mark held when it was taken.
  void recordSince(const std::string& event, std::uint64_t markNs);

  // The line of one record, line feed included; numbers with two decimals whatever the locale.
  static std::string formatLine(const std::string& event, double ms, const std::map<std::string, double>& fields);

 private:
  const Clock& clock_;
  std::optional<std::string> path_;
  std::optional<std::uint64_t> launchUptime_;
  std::map<std::string, std::uint64_t> marks_;
};

}  // namespace quorvel_app
