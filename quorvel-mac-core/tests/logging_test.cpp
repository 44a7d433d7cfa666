/*
 * Covers the log file from its time stamps to its rotation. A `Logger` writes lines into a
 * temporary folder, and the tests read the file back, split it with `lines_of` and check each line
 * with `stamped`, which tests the form of the time but not its value. Exact times are tested
 * apart, through `civil_date`. The rotation tests replace the log behind an open `Logger`, so it
 * must look at the file's size at each write.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "quorvel_mac_core/logging.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::logging {
namespace {

namespace fs = std::filesystem;

// "YYYYMMDD-HHMMSS " then the rest of the line.
bool stamped(std::string_view line, std::string_view rest) {
  // The length is checked first, as the indexes reach 15. Digits fill places 0 to 7 and 9 to 14,
  // and the message starts at 16.
  if (line.size() < 16 || line[8] != '-' || line[15] != ' ') return false;
  for (std::size_t i = 0; i < 15; ++i) {
    if (i != 8 && (line[i] < '0' || line[i] > '9')) return false;
  }
  return line.substr(16) == rest;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  // A final line feed ends the last line and adds no empty one, so "a\nb\n" gives two lines.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}
using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(CivilDateTest, ConvertsEpochSecondsToStamps) {
  struct Case {
    std::int64_t seconds;
    const char* stamp;
  } cases[] = {
      {0, "19700101-000000"},
      {86399, "19700101-235959"},
      {951782400, "20000229-000000"},
      {-1, "19691231-235959"},
      {1798416000, "20261228-000000"},
      {4102444800, "21000101-000000"},
      {-62135596800, "00010101-000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(civil_date(c.seconds), c.stamp) << c.seconds;
}

TEST(LoggerTest, WritesStampLevelAndMessageWithLineFeedsFlattened) {
  TempDir tmp;
  Logger log(tmp / "quorvel.log");
  log.info("engine open, version 0.4.0");
  log.warn("two\nlines");
  // Each line feed becomes one space, so an entry stays on one line; the carriage return is kept,
  // which leaves "\r " at the end.
  log.write(Level::error, "crlf\r\n");
  std::string text = read_text(tmp / "quorvel.log");
  ASSERT_TRUE(text.ends_with("\n"));
  auto lines = lines_of(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_TRUE(stamped(lines[0], "INFO engine open, version 0.4.0")) << lines[0];
  EXPECT_TRUE(stamped(lines[1], "WARN two lines")) << lines[1];
  EXPECT_TRUE(stamped(lines[2], "ERROR crlf\r ")) << lines[2];
}

TEST(LoggerTest, RotatesOnlyAboveTheThreshold) {
  TempDir tmp;
  fs::path path = tmp / "quorvel.log";
  Logger log(path);
  // The file is exactly at the limit, so the next line is still added and takes it above. The size
  // is checked before writing: "fresh" then moves the old file, with "stays" in it, to `.1` and
  // starts a new one.
  write_text(path, std::string(kRotateAboveBytes, 'x'));
  log.info("stays");
  EXPECT_FALSE(fs::exists(tmp / "quorvel.log.1"));
  EXPECT_GT(fs::file_size(path), kRotateAboveBytes);

  log.info("fresh");
  EXPECT_TRUE(fs::exists(tmp / "quorvel.log.1"));
  EXPECT_NE(read_text(path).find("INFO fresh"), std::string::npos);
  EXPECT_EQ(read_text(path).find("stays"), std::string::npos);
}

TEST(LoggerTest, KeepsOnlyTwoRotatedCopies) {
  TempDir tmp;
  fs::path path = tmp / "quorvel.log";
  Logger log(path);
  // Each round refills the log above the limit, so each `info` rotates it. After round c, `.1`
  // holds c and `.2` holds b; round d shifts c to `.2` and b is dropped.
  for (char c : {'a', 'b', 'c', 'd'}) {
    write_text(path, std::string(kRotateAboveBytes + 1, c));
    log.info("next");
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"quorvel.log", "quorvel.log.1", "quorvel.log.2"}));
  EXPECT_EQ(read_text(tmp / "quorvel.log.1")[0], 'd');
  EXPECT_EQ(read_text(tmp / "quorvel.log.2")[0], 'c');
}

TEST(LoggerTest, LinesOfConcurrentWritersNeverInterleave) {
  TempDir tmp;
  Logger log(tmp / "quorvel.log");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads share one `Logger` and are joined before the file is read. Four times 50 lines
    // must give 200, and the long run of z makes a torn line easy to spot.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 50; ++i) log.info("thread " + std::to_string(t) + " line " + std::string(200, 'z'));
    });
  }
  for (auto& th : threads) th.join();
  auto lines = lines_of(read_text(tmp / "quorvel.log"));
  EXPECT_EQ(lines.size(), 200u);
  for (const auto& line : lines) {
    bool whole = false;
    for (char t = '0'; t < '4'; ++t)
      whole = whole || stamped(line, std::string("INFO thread ") + t + " line " + std::string(200, 'z'));
    EXPECT_TRUE(whole) << line;
  }
}

TEST(LoggerTest, MissingFolderCostsTheLineOnly) {
  TempDir tmp;
  // The logger neither creates the folder nor throws: a log that cannot be written must not stop
  // the program.
  Logger log(tmp / "absent/quorvel.log");
  log.warn("lost");
  EXPECT_FALSE(fs::exists(tmp / "absent"));
}

TEST(LevelTest, NamesAreLowerCaseOnly) {
  EXPECT_EQ(level_from_name("warn"), Level::warn);
  EXPECT_FALSE(level_from_name("WARN"));
  EXPECT_FALSE(level_from_name("debug"));
  EXPECT_EQ(level_word(Level::error), "ERROR");
}

}  // namespace
}  // namespace quorvel_mac_core::logging
