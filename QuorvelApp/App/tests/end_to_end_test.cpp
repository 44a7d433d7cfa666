// The real program under Xvfb: start-up, the X11 hot key, a second start that hands its URL to the first, and
// SIGTERM ending the first cleanly with its lock released. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A child process with its own environment and standard output and error in a file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output,
        int extraFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    // The test program may block SIGTERM; the child starts with a clean mask and default dispositions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envs;
    for (const auto& e : env) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envs.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // The exit status, or nothing when the child still runs after `limit`.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!status_) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (std::chrono::steady_clock::now() > end) {
        return std::nullopt;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::size_t occurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

bool fileHas(const fs::path& path, const std::string& text) { return readFile(path).find(text) != std::string::npos; }

// How many records of `event` the performance log holds.
std::size_t perfRecords(const fs::path& perf, const std::string& event) {
  return occurrences(readFile(perf), "{\"event\":\"" + event + "\"");
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quorvel-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    startXvfb();
  }
  void TearDown() override {
    xvfb_.reset();
    fs::remove_all(root_);
  }

  void startXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten",
                                           "tcp"},
                  std::vector<std::string>{"PATH=/usr/bin:/bin"}, root_ / "xvfb.log", fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (::poll(&ready, 1, 10000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }

  std::vector<std::string> environment() const {
    const fs::path home = root_ / "home";
    std::vector<std::string> env{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
                                 "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                 "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                 "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "PATH=/usr/bin:/bin",
                                 "LANG=C.UTF-8"};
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

  fs::path root_;
  std::optional<Child> xvfb_;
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
