// The real program under Xvfb: start-up, the X11 hot key, a second start that hands its URL to the first, and
// SIGTERM ending the first cleanly with its lock released. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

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
  // How many windows the program shows (xdotool prints one window id a line).
  size_t visibleWindowCount(pid_t pid) const {
    const fs::path found = root_ / "windows.txt";
    fs::remove(found);
    Child tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, environment(), found);
    tool.wait(10s);
    std::istringstream lines(readFile(found));
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
      if (line.find_first_of("0123456789") != std::string::npos) ++count;
    return count;
  }
  bool hasVisibleWindow(pid_t pid) const { return visibleWindowCount(pid) > 0; }

  // One path command titled `title` (opening a folder of the sandbox), saved before the program starts.
  void seedCommand(const std::string& alias, const std::string& title) const {
    auto queue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (root_ / "data").string();
    config.noOpen = true;
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(), queue);
    ASSERT_TRUE(engine.has_value()) << engine.error().text();
    fs::create_directories(root_ / "target");
    const nlohmann::json command{{"id", 0},          {"alias", alias},  {"title", title},
                                 {"target", (root_ / "target").string()}, {"kind", "open"},
                                 {"enabled", true},  {"revision", 0},   {"command_type", "path"}};
    auto saved = (*engine)->callJSON("commands.save", nlohmann::json{{"command", command}});
    (*engine)->close();
    ASSERT_TRUE(saved.has_value()) << saved.error().text();
    EXPECT_NE(saved->find("\"ok\":true"), std::string::npos) << *saved;
  }
  // A second start of the program forwarding `url`; answers its exit status.
  std::optional<int> forward(const std::string& url, const std::string& logName) const {
    Child second(quorvel({url}), environment(), root_ / logName);
    return second.wait(20s);
  }

  std::optional<DesktopSandbox> sandbox_;
  fs::path root_;
  std::string display_;
};

// What xdg-open and scripts pass is often not percent-encoded: raw UTF-8 in a forwarded URL still shows the panel
// with that query, and Return runs what it found.
TEST_F(EndToEnd, AForwardedUrlWithRawUtf8ShowsThePanelWithThatQuery) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  seedCommand("wxtest", "微信测试");
  if (HasFatalFailure()) return;
  const fs::path log = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child first(quorvel({"--test-hotkey", "--no-open", "--perf-log", perf.string()}), environment(), log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);

  EXPECT_EQ(forward("quorvel-dev://show?q=微信测试", "second.log"), std::optional(0)) << readFile(root_ / "second.log");
  ASSERT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && hasVisibleWindow(first.pid()); }))
      << readFile(log);
  EXPECT_FALSE(fileHas(log, "url ignored"));
  xdotool({"key", "Return"});
  const fs::path plans = root_ / "data/logs/launch-plans.jsonl";
  ASSERT_TRUE(waitFor([&] { return !readFile(plans).empty(); })) << readFile(log);
  EXPECT_NE(readFile(plans).find((root_ / "target").string()), std::string::npos) << readFile(plans);

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

// A start that cannot use its data folder is not "another instance": it says why in a window, and once the user
// has read it, exits with a failure status.
TEST_F(EndToEnd, AStartThatCannotUseItsDataFolderSaysSoInAWindowAndExitsNonZero) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  std::ofstream(root_ / "data") << "a file where the data folder should be";
  const fs::path log = root_ / "first.log";
  Child app(quorvel({}), environment(), log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return hasVisibleWindow(app.pid()); })) << readFile(log);
  fs::create_directories(fs::path(QUORVEL_BINARY_DIR) / "screenshots");
  const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / "screenshots/startup-failure.png";
  fs::remove(shot);
  Child({"import", "-window", "root", shot.string()}, environment(), root_ / "import.log").wait(20s);
  EXPECT_TRUE(fs::exists(shot));
  // Without a window manager the keyboard follows the pointer: over the window, Return presses its button.
  xdotool({"search", "--onlyvisible", "--pid", std::to_string(app.pid()), "mousemove", "--window", "%1", "50", "50"});
  xdotool({"key", "Return"});
  EXPECT_EQ(app.wait(20s), std::optional(1)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "data folder unavailable: not a writable folder, exiting")) << readFile(log);
  EXPECT_FALSE(fileHas(log, "another instance is running"));
}

// A running instance that never answers (its queue of connections full): a later start gives up at its time-out
// and says so with a failure status, and SIGTERM ends it while it waits.
TEST_F(EndToEnd, ASecondStartGivesUpOnAnInstanceThatDoesNotAnswer) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path data = root_ / "data";
  fs::create_directories(data);
  const int lock = ::open((data / ".quorvel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  (data / ".quorvel.sock").string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> queued;
  while (queued.size() < 64) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    queued.push_back(fd);
  }

  const fs::path log = root_ / "second.log";
  Child second(quorvel({"quorvel-dev://show?q=x"}), environment(), log);
  EXPECT_EQ(second.wait(20s), std::optional(1)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "running instance not reached, its request was not taken")) << readFile(log);

  const fs::path thirdLog = root_ / "third.log";
  Child third(quorvel({"quorvel-dev://show?q=y"}), environment(), thirdLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(thirdLog, "another instance is running"); })) << readFile(thirdLog);
  ASSERT_EQ(::kill(third.pid(), SIGTERM), 0);
  EXPECT_EQ(third.wait(20s), std::optional(128 + SIGTERM)) << readFile(thirdLog);

  for (const int fd : queued) ::close(fd);
  ::close(listener);
  ::close(lock);
}

// An "add" URL naming a bundle whose Info.plist is a FIFO: the engine's read of it blocks, but not the app, which
// still serves the next start's URL and shows the panel.
TEST_F(EndToEnd, ABundleFileThatBlocksItsReaderLeavesTheAppResponsive) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path bundle = root_ / "bundles/A.app";
  fs::create_directories(bundle / "Contents/MacOS");
  const fs::path plist = bundle / "Contents/Info.plist";
  ASSERT_EQ(::mkfifo(plist.c_str(), 0600), 0);
  const fs::path log = root_ / "first.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child first(quorvel({"--test-hotkey", "--no-open", "--perf-log", perf.string()}), environment(), log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);

  EXPECT_EQ(forward("quorvel-dev://add?path=" + bundle.string(), "add.log"), std::optional(0))
      << readFile(root_ / "add.log");
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "url request"); })) << readFile(log);
  // The bundle is refused at once, so its review window opens with the refused row.
  ASSERT_TRUE(waitFor([&] { return visibleWindowCount(first.pid()) == 1; })) << readFile(log);
  EXPECT_EQ(forward("quorvel-dev://show?q=e2e", "show.log"), std::optional(0)) << readFile(root_ / "show.log");
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && visibleWindowCount(first.pid()) == 2; }))
      << readFile(log);
  xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return visibleWindowCount(first.pid()) == 1; })) << readFile(log);

  // Should a read still wait on the FIFO, a writer that comes and goes ends it, so that the engine can close.
  if (const int writer = ::open(plist.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) ::close(writer);
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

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
