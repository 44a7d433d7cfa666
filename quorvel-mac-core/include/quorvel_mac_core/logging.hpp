// The engine log: one plain-text file, rotated by size into two older copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_mac_core::logging {

enum class Level { info, warn, error };

// "info", "warn", "error" (lower case only) to a level.
std::optional<Level> level_from_name(std::string_view name);
// "INFO", "WARN", "ERROR".
std::string_view level_word(Level level);

// Rotation happens before a line once the file holds more than this many bytes.
inline constexpr std::uintmax_t kRotateAboveBytes = 0xFFFFF;

class Logger {
 public:
  // Touches no file; each line opens, appends and closes, so a removed log is simply created again.
  explicit Logger(std::filesystem::path path) : path_(std::move(path)) {}

  void info(std::string_view message) { write(Level::info, message); }
  void warn(std::string_view message) { write(Level::warn, message); }
  // Never fails towards the caller: a line that cannot be written is lost.
  void write(Level level, std::string_view message);

  const std::filesystem::path& path() const { return path_; }

 private:
  void rotate_if_needed();

  const std::filesystem::path path_;
  std::mutex mutex_;  // serialises size test, rotation and append
};

// YYYYMMDD-HHMMSS (UTC) of a count of seconds since the Unix epoch; proleptic Gregorian, any sign.
std::string civil_date(std::int64_t seconds);
// The stamp of the current wall clock; a clock before the epoch counts as 0.
std::string utc_stamp();

}  // namespace quorvel_mac_core::logging

namespace quorvel_mac_core::settings {
using logging::utc_stamp;
}
