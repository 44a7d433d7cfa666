// The performance log's lines, marks and appending, in any locale.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"

namespace quorvel_app {
namespace {

namespace fs = std::filesystem;

// Formats log lines, then writes them to a file in a folder owned by this process and compares the
// whole content. Times come from a fake clock that counts nanoseconds, while the lines hold
// milliseconds with two decimals. A record without an explicit time measures from the launch time,
// and recordSince measures from a named mark or a given value. Lines are written only once a path
// is set, but marks work without one.
std::string readAll(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with expected lines
  // fails without throwing.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PerfLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs apart. An id can be used again, so a file left by an
    // earlier run is removed below.
    dir = fs::path(QUORVEL_BINARY_DIR) / "shell-perf-test" / std::to_string(::getpid());
    fs::create_directories(dir);
    file = dir / "perf.jsonl";
    fs::remove(file);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The clock starts at 5 s in nanoseconds. It must be declared before the log, which is built
  // with it.
  testing::FakeClock clock{5'000'000'000};
  PerfLog log{clock};
  fs::path dir;
  fs::path file;
};

TEST(PerfLogLine, FormatTable) {
  // Fields come out sorted by name and not in the order given, so ui_ms moves from first to last.
  // Values are rounded to two decimals: 412.374 becomes 412.37 and 0 becomes 0.00.
  EXPECT_EQ(PerfLog::formatLine("ready", 412.374,
                                {{"ui_ms", 257.22}, {"engine_ms", 120.05}, {"scan_ms", 0}, {"pre_launch_ms", 35.1}}),
            "{\"event\":\"ready\",\"ms\":412.37,\"engine_ms\":120.05,\"pre_launch_ms\":35.10,\"scan_ms\":0.00,"
            "\"ui_ms\":257.22}\n");
  EXPECT_EQ(PerfLog::formatLine("shown", -1.5, {}), "{\"event\":\"shown\",\"ms\":-1.50}\n");
  // Large values are written in full without an exponent. This one takes 25 characters, so a short
  // fixed buffer would not do.
  EXPECT_EQ(PerfLog::formatLine("x", 1e21, {}), "{\"event\":\"x\",\"ms\":1000000000000000000000.00}\n");
}

// A German locale writes "3,25" through printf; the log must not follow it. Debian ships the locale's source,
// so the test compiles it into the build folder when the system has none installed.
bool useGermanLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) return true;
  const fs::path dir = fs::path(QUORVEL_BINARY_DIR) / "test-locales";
  fs::create_directories(dir);
  const std::string compile = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // A locale compiled by an earlier run is used again, and localedef runs only when the folder is
  // absent.
  if (!fs::exists(dir / "de_DE.UTF-8") && std::system(compile.c_str()) != 0) return false;
  ::setenv("LOCPATH", dir.c_str(), 1);
  // The C library looks in LOCPATH for locales, so the second attempt can find the compiled one.
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(PerfLogLine, GermanLocaleStillWritesAPoint) {
  if (!useGermanLocale()) {
    QUORVEL_SKIP_OR_FAIL_IN_CI(
        "no German locale, and localedef could not compile one (the locales package brings "
        "its sources)");
  }
  char printed[16];
  // Plain printf output is taken under the same locale as the log line. Without this check the
  // test would also pass if the locale had no effect.
  std::snprintf(printed, sizeof printed, "%.2f", 3.25);
  const std::string line = PerfLog::formatLine("layout", 3.25, {{"panel_h", 525}});
  // The locale holds for the whole process. It is put back before the assertions because a failing
  // ASSERT leaves the test at once and later tests would run in German.
  std::setlocale(LC_ALL, "C");
  ASSERT_STREQ(printed, "3,25") << "the locale is in force";
  EXPECT_EQ(line, "{\"event\":\"layout\",\"ms\":3.25,\"panel_h\":525.00}\n");
}

TEST_F(PerfLogTest, WithoutAPathNothingIsWrittenButMarksAreKept) {
  log.mark("hotkey");
  log.record("ready");
  log.recordSince("shown", "hotkey");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(log.markValue("hotkey"), 5'000'000'000u);
}

TEST_F(PerfLogTest, FirstRecordCreatesTheFileLaterOnesAppend) {
  log.setLaunchUptime(4'000'000'000);
  log.setPath(file.string());
  log.record("ready");
  // Launch was at 4 s and the clock stands at 5 s, which gives 1000.00 ms.
  EXPECT_EQ(readAll(file), "{\"event\":\"ready\",\"ms\":1000.00}\n");
  log.mark("hotkey");
  clock.advanceMs(12);
  log.recordSince("shown", "hotkey");
  // A mark that was never set gives nothing to measure from, so no line is written.
  log.recordSince("faded", "never-set");
  clock.advanceMs(3);
  // Recording does not use up a mark: 12 ms plus 3 ms gives 15.00 from the same start.
  log.recordSince("switched", "hotkey");
  EXPECT_EQ(readAll(file),
            "{\"event\":\"ready\",\"ms\":1000.00}\n{\"event\":\"shown\",\"ms\":12.00}\n"
            "{\"event\":\"switched\",\"ms\":15.00}\n");
}

// A taken mark is spent: events after it measure from the taken value alone, and the name from nothing.
TEST_F(PerfLogTest, ATakenMarkIsGoneAndItsValueStillMeasures) {
  log.setPath(file.string());
  log.mark("hotkey");
  clock.advanceMs(5);
  const auto taken = log.takeMark("hotkey");
  EXPECT_EQ(taken, 5'000'000'000u);
  EXPECT_EQ(log.takeMark("hotkey"), std::nullopt);
  clock.advanceMs(20);
  log.recordSince("shown", "hotkey");
  ASSERT_TRUE(taken);
  log.recordSince("faded", *taken);
  // Only "faded" is there, at 5 + 20 = 25 ms from the taken value. "shown" asked for the name,
  // which was already gone.
  EXPECT_EQ(readAll(file), "{\"event\":\"faded\",\"ms\":25.00}\n");
}

TEST_F(PerfLogTest, ExistingContentIsKeptAndAMissingFolderIsNotCreated) {
  { std::ofstream(file) << "earlier\n"; }
  log.setPath(file.string());
  log.record("rendered", 1.0);
  EXPECT_EQ(readAll(file), "earlier\n{\"event\":\"rendered\",\"ms\":1.00}\n");
  // A failed open drops the line quietly: record returns as usual and leaves the folder structure
  // alone.
  log.setPath((dir / "missing" / "perf.jsonl").string());
  log.record("rendered", 1.0);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(PerfLogTest, LaunchUptimeDefaultsToTheFirstRead) {
  log.setPath(file.string());
  // No launch time is set in this test and the clock stands still, so the first read and the
  // record give the same value and the difference is 0.00.
  clock.advanceMs(0);
  log.record("layout");
  EXPECT_EQ(readAll(file), "{\"event\":\"layout\",\"ms\":0.00}\n");
}

}  // namespace
}  // namespace quorvel_app
