// The real program under Xvfb: start-up, the X11 hot key, a second start that hands its URL to the first, and
// SIGTERM ending the first cleanly with its lock released. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::occurrences;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;

// How many records of `event` the performance log holds.
std::size_t perfRecords(const fs::path& perf, const std::string& event) {
  return occurrences(readFile(perf), "{\"event\":\"" + event + "\"");
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    display_ = sandbox_->display();
  }
  void TearDown() override { sandbox_.reset(); }

  std::vector<std::string> environment() const {
    std::vector<std::string> env = sandbox_->environment();
    // A sanitizer build's settings reach the program too, with the leaks of system libraries set aside.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    const char* leakOptions = std::getenv("LSAN_OPTIONS");
    env.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? std::string(leakOptions) + ":" : std::string()) +
                  "suppressions=" QUORVEL_TEST_FIXTURES "/lsan-system-libraries.supp");
    return env;
  }
  std::vector<std::string> quorvel(std::vector<std::string> extra) const {
    std::vector<std::string> argv{QUORVEL_APP_PROGRAM, "--data-dir", (root_ / "data").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  void xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Child tool(argv, environment(), root_ / "xdotool.log");
    tool.wait(10s);
  }
  // Whether the program shows any window (the panel is the only one this test can make appear).
  bool hasVisibleWindow(pid_t pid) const {
    const fs::path found = root_ / "windows.txt";
    fs::remove(found);
    Child tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, environment(), found);
    tool.wait(10s);
    return readFile(found).find_first_of("0123456789") != std::string::npos;
  }

  std::optional<DesktopSandbox> sandbox_;
  fs::path root_;
  std::string display_;
};

TEST_F(EndToEnd, HotkeyUrlForwardingAndSigterm) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path firstLog = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child first(quorvel({"--test-hotkey", "--perf-log", perf.string()}), environment(), firstLog);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(firstLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(firstLog, "hotkey registered: ⌃⌥⌘Y"); })) << readFile(firstLog);

  // ⌃⌥⌘ is Control, Alt and Super on X11.
  xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && hasVisibleWindow(first.pid()); }))
      << readFile(firstLog);
  xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return !hasVisibleWindow(first.pid()); })) << readFile(firstLog);

  // Held down past the auto-repeat delay, the key still toggles once.
  xdotool({"keydown", "ctrl+alt+super+y", "sleep", "1.2", "keyup", "y", "keyup", "ctrl+alt+super"});
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 2; })) << readFile(firstLog);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(hasVisibleWindow(first.pid())) << readFile(firstLog);
  EXPECT_EQ(perfRecords(perf, "shown"), 2u);
  xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return !hasVisibleWindow(first.pid()); })) << readFile(firstLog);

  const fs::path secondLog = root_ / "second.log";
  Child second(quorvel({"quorvel-dev://show?q=e2e"}), environment(), secondLog);
  EXPECT_EQ(second.wait(20s), std::optional(0));
  EXPECT_TRUE(fileHas(secondLog, "another instance is running, exiting")) << readFile(secondLog);
  EXPECT_TRUE(waitFor([&] { return fileHas(firstLog, "url request"); })) << readFile(firstLog);
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 3 && hasVisibleWindow(first.pid()); }))
      << readFile(firstLog);
  // The second start never opened the engine: the engine log has one open only.
  const std::string engineLog = readFile(root_ / "data/logs/quorvel.log");
  EXPECT_EQ(engineLog.find("engine open"), engineLog.rfind("engine open"));

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(firstLog);
  EXPECT_TRUE(fileHas(firstLog, "SIGTERM received"));
  EXPECT_TRUE(fileHas(firstLog, "terminating"));
  const int lock = ::open((root_ / "data/.quorvel.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);
  EXPECT_FALSE(fs::exists(root_ / "data/.quorvel.sock"));
}

// A fresh library opens onboarding; ending the app with that window open still exits cleanly.
TEST_F(EndToEnd, SigtermWithAWindowOpenExitsCleanly) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path log = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child app(quorvel({"--perf-log", perf.string()}), environment(), log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "terminating"));
}

}  // namespace
