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
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class EndToEnd : public ProgramEndToEndTest {
 protected:
  EndToEnd() : ProgramEndToEndTest("app") {}

  std::size_t visibleWindowCount(pid_t pid) const { return tools().visibleWindows(pid).size(); }
  bool hasVisibleWindow(pid_t pid) const { return visibleWindowCount(pid) > 0; }
  // A second start of the program forwarding `url`; answers its exit status.
  std::optional<int> forward(const std::string& url, const std::string& logName) const {
    Child second = start({url}, root() / logName);
    return second.wait(20s);
  }
};

// What xdg-open and scripts pass is often not percent-encoded: raw UTF-8 in a forwarded URL still shows the panel
// with that query, and Return runs what it found.
TEST_F(EndToEnd, AForwardedUrlWithRawUtf8ShowsThePanelWithThatQuery) {
  const auto seeded = seedFolderCommand(dataDir(), "wxtest", "微信测试", root() / "target");
  ASSERT_TRUE(seeded) << seeded.error();
  const fs::path log = root() / "first.log";
  const fs::path perf = perfLog();
  Child first = start({"--test-hotkey", "--no-open", "--perf-log", perf.string()}, log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);

  EXPECT_EQ(forward("quorvel-dev://show?q=微信测试", "second.log"), std::optional(0))
      << readFile(root() / "second.log");
  ASSERT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && hasVisibleWindow(first.pid()); }))
      << readFile(log);
  EXPECT_FALSE(fileHas(log, "url ignored"));
  tools().xdotool({"key", "Return"});
  const fs::path plans = root() / "data/logs/launch-plans.jsonl";
  ASSERT_TRUE(waitFor([&] { return !readFile(plans).empty(); })) << readFile(log);
  EXPECT_NE(readFile(plans).find((root() / "target").string()), std::string::npos) << readFile(plans);

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

// A start that cannot use its data folder is not "another instance": it says why in a window, and once the user
// has read it, exits with a failure status.
TEST_F(EndToEnd, AStartThatCannotUseItsDataFolderSaysSoInAWindowAndExitsNonZero) {
  std::ofstream(root() / "data") << "a file where the data folder should be";
  const fs::path log = root() / "first.log";
  Child app = start({}, log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return hasVisibleWindow(app.pid()); })) << readFile(log);
  EXPECT_TRUE(fs::exists(tools().screenshot("startup-failure.png")));
  // Without a window manager the keyboard follows the pointer: over the window, Return presses its button.
  tools().xdotool(
      {"search", "--onlyvisible", "--pid", std::to_string(app.pid()), "mousemove", "--window", "%1", "50", "50"});
  tools().xdotool({"key", "Return"});
  EXPECT_EQ(app.wait(20s), std::optional(1)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "data folder unavailable: not a writable folder, exiting")) << readFile(log);
  EXPECT_FALSE(fileHas(log, "another instance is running"));
}

// The pid that holds a flock on `file` (/proc/locks names the holder and the file's inode), 0 when none does. Read
// from outside, so the looking takes no lock that the program could meet.
pid_t flockHolder(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return 0;
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(info.st_ino);
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, access, pid, where;
    fields >> number >> kind >> advisory >> access >> pid >> where;
    if (kind == "FLOCK" && where.ends_with(inode)) return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

// The lock of the data folder taken by a program that is not the app, which therefore never answers on the socket.
class ForeignLock {
 public:
  explicit ForeignLock(const fs::path& data) {
    fs::create_directories(data);
    fd_ = ::open((data / ".quorvel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  ~ForeignLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// A second start while the first holds the lock but does not listen yet: it waits for the first's socket and hands
// its URL over. The first is held there by the tests' switch until the second is waiting, however fast it starts.
TEST_F(EndToEnd, ASecondStartWhileTheFirstIsStillComingUpHandsItsUrlOver) {
  const fs::path log = root() / "first.log";
  const fs::path perf = perfLog();
  const fs::path release = root() / "release-first";
  std::vector<std::string> held = environment();
  held.push_back("QUORVEL_TEST_HOLD_BEFORE_LISTENING=" + release.string());
  Child first(quorvel({"--test-hotkey", "--no-open", "--perf-log", perf.string()}), held, log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "held before listening for later starts"); })) << readFile(log);
  ASSERT_EQ(flockHolder(dataDir() / ".quorvel.lock"), first.pid()) << readFile(log);
  ASSERT_FALSE(fs::exists(dataDir() / ".quorvel.sock")) << "the first start listens already";
  const fs::path secondLog = root() / "second.log";
  Child second = start({"quorvel-dev://show?q=e2e"}, secondLog);
  const bool waiting = waitFor([&] { return fileHas(secondLog, "another instance is running"); });
  std::ofstream(release).flush();
  ASSERT_TRUE(waiting) << readFile(secondLog);
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(secondLog);
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && hasVisibleWindow(first.pid()); }))
      << readFile(log);
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

// A lock held by a program that is not the app: once the start has waited its time for an instance to answer, it
// says why in the start-up failure window and exits with a failure status.
TEST_F(EndToEnd, ALockHeldByAnotherProgramIsExplainedInAWindow) {
  ForeignLock foreign(dataDir());
  ASSERT_TRUE(foreign.held());
  const fs::path log = root() / "second.log";
  Child app = start({"quorvel-dev://show?q=x"}, log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return hasVisibleWindow(app.pid()); })) << readFile(log);
  EXPECT_TRUE(fs::exists(tools().screenshot("startup-failure-foreign-lock.png")));
  EXPECT_TRUE(fileHas(log, "data folder locked by a program that does not answer, exiting")) << readFile(log);
  tools().xdotool(
      {"search", "--onlyvisible", "--pid", std::to_string(app.pid()), "mousemove", "--window", "%1", "50", "50"});
  tools().xdotool({"key", "Return"});
  EXPECT_EQ(app.wait(20s), std::optional(1)) << readFile(log);
}

// SIGTERM while the start-up failure window is up ends the start at once, with the status the window's 退出 gives.
TEST_F(EndToEnd, SigtermWhileTheStartupFailureWindowShowsExitsOne) {
  struct Case {
    const char* name;
    const char* log;
    std::function<std::optional<ForeignLock>()> arrange;
  };
  const Case cases[] = {
      {"a file where the data folder should be", "file.log",
       [&] {
         std::ofstream(dataDir()) << "a file";
         return std::optional<ForeignLock>();
       }},
      {"a lock held by another program", "foreign.log",
       [&] { return std::optional<ForeignLock>(std::in_place, dataDir()); }},
  };
  for (const auto& c : cases) {
    fs::remove_all(dataDir());
    const auto foreign = c.arrange();
    const fs::path log = root() / c.log;
    Child app = start({}, log);
    ASSERT_TRUE(app.started()) << c.name;
    ASSERT_TRUE(waitFor([&] { return hasVisibleWindow(app.pid()); })) << c.name << readFile(log);
    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    EXPECT_EQ(app.wait(20s), std::optional(1)) << c.name << readFile(log);
    EXPECT_TRUE(fileHas(log, "SIGTERM received")) << c.name << readFile(log);
  }
}

// A running instance that never answers (its queue of connections full): a later start gives up at its time-out
// and says so with a failure status, and SIGTERM ends it while it waits.
TEST_F(EndToEnd, ASecondStartGivesUpOnAnInstanceThatDoesNotAnswer) {
  const fs::path data = root() / "data";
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

  const fs::path log = root() / "second.log";
  Child second = start({"quorvel-dev://show?q=x"}, log);
  EXPECT_EQ(second.wait(20s), std::optional(1)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "running instance not reached, its request was not taken")) << readFile(log);

  const fs::path thirdLog = root() / "third.log";
  Child third = start({"quorvel-dev://show?q=y"}, thirdLog);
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
  const fs::path bundle = root() / "bundles/A.app";
  fs::create_directories(bundle / "Contents/MacOS");
  const fs::path plist = bundle / "Contents/Info.plist";
  ASSERT_EQ(::mkfifo(plist.c_str(), 0600), 0);
  const fs::path log = root() / "first.log";
  const fs::path perf = perfLog();
  Child first = start({"--test-hotkey", "--no-open", "--perf-log", perf.string()}, log);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);

  EXPECT_EQ(forward("quorvel-dev://add?path=" + bundle.string(), "add.log"), std::optional(0))
      << readFile(root() / "add.log");
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "url request"); })) << readFile(log);
  // The bundle is refused at once, so its review window opens with the refused row.
  ASSERT_TRUE(waitFor([&] { return visibleWindowCount(first.pid()) == 1; })) << readFile(log);
  EXPECT_EQ(forward("quorvel-dev://show?q=e2e", "show.log"), std::optional(0)) << readFile(root() / "show.log");
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && visibleWindowCount(first.pid()) == 2; }))
      << readFile(log);
  tools().xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return visibleWindowCount(first.pid()) == 1; })) << readFile(log);

  // Should a read still wait on the FIFO, a writer that comes and goes ends it, so that the engine can close.
  if (const int writer = ::open(plist.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0) ::close(writer);
  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(log);
}

TEST_F(EndToEnd, HotkeyUrlForwardingAndSigterm) {
  const fs::path firstLog = root() / "first.log";
  const fs::path perf = perfLog();
  Child first = start({"--test-hotkey", "--perf-log", perf.string()}, firstLog);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(firstLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(firstLog, "hotkey registered: ⌃⌥⌘Y"); })) << readFile(firstLog);

  // ⌃⌥⌘ is Control, Alt and Super on X11.
  tools().xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 1 && hasVisibleWindow(first.pid()); }))
      << readFile(firstLog);
  tools().xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return !hasVisibleWindow(first.pid()); })) << readFile(firstLog);

  // Held down past the auto-repeat delay, the key still toggles once.
  tools().xdotool({"keydown", "ctrl+alt+super+y", "sleep", "1.2", "keyup", "y", "keyup", "ctrl+alt+super"});
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 2 && hasVisibleWindow(first.pid()); }))
      << readFile(firstLog);
  // The next press hides it, and comes after any repeat the hold might have sent: once it has hidden the panel,
  // no repeat showed it again.
  tools().xdotool({"key", "ctrl+alt+super+y"});
  EXPECT_TRUE(waitFor([&] { return !hasVisibleWindow(first.pid()); })) << readFile(firstLog);
  EXPECT_EQ(perfRecords(perf, "shown"), 2u) << readFile(firstLog);

  const fs::path secondLog = root() / "second.log";
  Child second = start({"quorvel-dev://show?q=e2e"}, secondLog);
  EXPECT_EQ(second.wait(20s), std::optional(0));
  EXPECT_TRUE(fileHas(secondLog, "another instance is running, exiting")) << readFile(secondLog);
  EXPECT_TRUE(waitFor([&] { return fileHas(firstLog, "url request"); })) << readFile(firstLog);
  EXPECT_TRUE(waitFor([&] { return perfRecords(perf, "shown") == 3 && hasVisibleWindow(first.pid()); }))
      << readFile(firstLog);
  // The second start never opened the engine: the engine log has one open only.
  const std::string engineLog = readFile(root() / "data/logs/quorvel.log");
  EXPECT_EQ(engineLog.find("engine open"), engineLog.rfind("engine open"));

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(0)) << readFile(firstLog);
  EXPECT_TRUE(fileHas(firstLog, "SIGTERM received"));
  EXPECT_TRUE(fileHas(firstLog, "terminating"));
  const int lock = ::open((root() / "data/.quorvel.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  ::close(lock);
  EXPECT_FALSE(fs::exists(root() / "data/.quorvel.sock"));
}

// A fresh library opens onboarding; ending the app with that window open still exits cleanly.
TEST_F(EndToEnd, SigtermWithAWindowOpenExitsCleanly) {
  const fs::path log = root() / "first.log";
  const fs::path perf = perfLog();
  Child app = start({"--perf-log", perf.string()}, log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log);
  ASSERT_TRUE(waitFor([&] { return hasVisibleWindow(app.pid()); })) << "onboarding did not show: " << readFile(log);
  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
  EXPECT_TRUE(fileHas(log, "terminating"));
}

}  // namespace
