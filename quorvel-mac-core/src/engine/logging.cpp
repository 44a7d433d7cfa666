/*
 * Appends stamped lines to a log file and keeps two older files beside it. Logger::write() holds
 * the mutex across rotation and append, so threads sharing one Logger neither rotate twice nor mix
 * their lines.
 */
#include "quorvel_mac_core/logging.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

#include <quorvel_store/private_files.hpp>

namespace quorvel_mac_core::logging {
namespace fs = std::filesystem;

std::optional<Level> level_from_name(std::string_view name) {
  if (name == "info") return Level::info;
  if (name == "warn") return Level::warn;
  if (name == "error") return Level::error;
  return std::nullopt;
}

std::string_view level_word(Level level) {
  switch (level) {
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
  }
  return "INFO";
}

// A missing file makes file_size fail, so nothing is rotated. If the last rename fails, the log
// keeps growing and the next write tries again.
void Logger::rotate_if_needed() {
  std::error_code ec;
  auto size = fs::file_size(path_, ec);
  if (ec || size <= kRotateAboveBytes) return;
  fs::path first = path_;
  first += ".1";
  fs::path second = path_;
  second += ".2";
  // Each step is attempted whatever happened to the one before.
  fs::remove(second, ec);
  fs::rename(first, second, ec);
  fs::rename(path_, first, ec);
}

void Logger::write(Level level, std::string_view message) {
  std::lock_guard lock(mutex_);
  rotate_if_needed();
  std::string line = utc_stamp();
  line.push_back(' ');
  line += level_word(level);
  line.push_back(' ');
  // Newlines become spaces so that one message stays one line.
  for (char c : message) line.push_back(c == '\n' ? ' ' : c);
  line.push_back('\n');

  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, quorvel_store::private_file_mode);
  if (fd < 0) return;
  std::string_view rest = line;
  while (!rest.empty()) {
    // write() may take only part of the line; the rest goes round again.
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

std::string civil_date(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t second_of_day = seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    days -= 1;
  }
  // Days are counted from 1 March of year 0, so a leap day ends its year. 951782400 s is day
  // 11016: shifted 730484, era 4, doe 146096, yoe 399, doy 365, mp 11, which gives day 29, month
  // 2, year 2000.
  std::int64_t shifted = days + 719468;
  std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  std::int64_t doe = shifted - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = doy < 306 ? mp + 3 : mp - 9;
  std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld%02lld%02lld-%02lld%02lld%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day),
                static_cast<long long>(second_of_day / 3600), static_cast<long long>((second_of_day % 3600) / 60),
                static_cast<long long>(second_of_day % 60));
  return buf;
}

// The digits have fixed widths, so stamps sort as text in time order.
std::string utc_stamp() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return civil_date(seconds < 0 ? 0 : seconds);
}

}  // namespace quorvel_mac_core::logging
