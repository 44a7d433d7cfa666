#include "quorvel_app/shell/perf_log.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel_app {
namespace {

// "%.2f" without the locale: a German locale would otherwise write a decimal comma and break the JSON.
void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";  // JSON has no NaN or infinity
    return;
  }
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
  if (error != std::errc()) {
    out += "null";
    return;
  }
  out.append(buffer.data(), end);
}

// One open with O_APPEND | O_CREAT: the line lands at the end even when another writer appends too, a missing
// file is created, and a failed open never truncates or replaces what is there.
void appendToFile(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

double millisBetween(std::uint64_t fromNs, std::uint64_t toNs) {
  const double delta = toNs >= fromNs ? static_cast<double>(toNs - fromNs) : -static_cast<double>(fromNs - toNs);
  return delta / 1'000'000.0;
}

}  // namespace

PerfLog::PerfLog(const Clock& clock) : clock_(clock) {}

PerfLog& PerfLog::shared() {
  static PerfLog log(systemClock());
  return log;
}

void PerfLog::setPath(std::optional<std::string> path) { path_ = std::move(path); }

void PerfLog::setLaunchUptime(std::uint64_t uptimeNs) { launchUptime_ = uptimeNs; }

std::uint64_t PerfLog::launchUptime() {
  if (!launchUptime_) launchUptime_ = clock_.uptimeNs();
  return *launchUptime_;
}

void PerfLog::mark(const std::string& name) { marks_[name] = clock_.uptimeNs(); }

std::optional<std::uint64_t> PerfLog::markValue(const std::string& name) const {
  auto found = marks_.find(name);
  if (found == marks_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::uint64_t> PerfLog::takeMark(const std::string& name) {
  auto found = marks_.find(name);
  if (found == marks_.end()) return std::nullopt;
  const std::uint64_t value = found->second;
  marks_.erase(found);
  return value;
}

std::string PerfLog::formatLine(const std::string& event, double ms, const std::map<std::string, double>& fields) {
  std::string line = "{\"event\":\"" + event + "\",\"ms\":";
  appendNumber(line, ms);
  for (const auto& [name, value] : fields) {  // std::map: ascending byte order of the names
    line += ",\"" + name + "\":";
    appendNumber(line, value);
  }
  line += "}\n";
  return line;
}

void PerfLog::record(const std::string& event, std::optional<double> ms, const std::map<std::string, double>& fields) {
  if (!path_) return;
  const double value = ms ? *ms : millisBetween(launchUptime(), clock_.uptimeNs());
  appendToFile(*path_, formatLine(event, value, fields));
}

void PerfLog::recordSince(const std::string& event, const std::string& markName) {
  if (!path_) return;
  if (auto mark = markValue(markName)) recordSince(event, *mark);
}

void PerfLog::recordSince(const std::string& event, std::uint64_t markNs) {
  record(event, millisBetween(markNs, clock_.uptimeNs()));
}

}  // namespace quorvel_app
