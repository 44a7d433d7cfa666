// The real program under Xvfb, the way a user meets the launcher: the hot key shows the panel, typing searches a
// small library, Return runs the command. Checked through what the program writes: the launch plan the engine
// recorded (--no-open) and the "shown" and "rendered" marks of the performance log. Saves a screenshot of the
// panel with its results. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

const fs::path kBundle = fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app";

std::string readFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A child process with its own environment, its output in a file.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output,
        int extraFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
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

std::vector<std::string> perfEvents(const fs::path& perf) {
  std::vector<std::string> out;
  std::ifstream in(perf);
  for (std::string line; std::getline(in, line);) {
    auto parsed = json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.contains("event")) out.push_back(parsed["event"]);
  }
  return out;
}

bool hasEvent(const fs::path& perf, const std::string& event) {
  for (const auto& e : perfEvents(perf)) {
    if (e == event) return true;
  }
  return false;
}

class LauncherEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quorvel-launcher-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "项目 文件夹");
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

  // A small library: one command the test types for, saved through the engine before the program starts.
  std::int64_t seedLibrary() {
    auto queue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = (root_ / "data").string();
    config.noOpen = true;
    config.resourcesDir = (kBundle / "Contents/Resources").string();
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(), queue);
    if (!engine) {
      ADD_FAILURE() << engine.error().text();
      return 0;
    }
    const json command{{"id", 0},          {"alias", "qvdocs"},   {"title", "项目文档"},
                       {"target", (root_ / "项目 文件夹").string()},  {"kind", "open"},
                       {"enabled", true},  {"revision", 0},       {"command_type", "path"}};
    auto saved = (*engine)->callJSON("commands.save", json{{"command", command}});
    (*engine)->close();
    if (!saved) {
      ADD_FAILURE() << saved.error().text();
      return 0;
    }
    const auto reply = json::parse(*saved);
    EXPECT_TRUE(reply.value("ok", false)) << *saved;
    return reply["data"]["command"].value("id", std::int64_t{0});
  }

  std::vector<std::string> environment() const {
    const fs::path home = root_ / "home";
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  }
  void tool(const std::vector<std::string>& argv) const {
    Child child(argv, environment(), root_ / "tools.log");
    child.wait(15s);
  }

  fs::path root_;
  std::optional<Child> xvfb_;
  std::string display_;
};

TEST_F(LauncherEndToEnd, HotkeyTypeReturnRunsTheCommand) {
  if (display_.empty()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const std::int64_t id = seedLibrary();
  ASSERT_GT(id, 0);
  const fs::path log = root_ / "quorvel.log";
  const fs::path perf = root_ / "perf.jsonl";
  Child app({(kBundle / "Contents/MacOS/Quorvel").string(), "--data-dir", (root_ / "data").string(), "--test-hotkey",
             "--no-open", "--perf-log", perf.string()},
            environment(), log);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return hasEvent(perf, "ready"); })) << readFile(log);
  ASSERT_TRUE(waitFor([&] { return readFile(log).find("hotkey registered") != std::string::npos; })) << readFile(log);

  // ⌃⌥⌘Y, the test hot key: Control, Alt and Super on X11.
  tool({"xdotool", "key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return hasEvent(perf, "shown"); })) << readFile(log);
  tool({"xdotool", "type", "--delay", "60", "qvdocs"});
  ASSERT_TRUE(waitFor([&] {
    std::size_t rendered = 0;
    for (const auto& e : perfEvents(perf)) rendered += e == "rendered";
    return rendered >= 6;
  })) << readFile(log);

  std::this_thread::sleep_for(300ms);
  fs::create_directories(fs::path(QUORVEL_BINARY_DIR) / "screenshots");
  const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / "screenshots/launcher-e2e-results.png";
  fs::remove(shot);
  tool({"import", "-window", "root", shot.string()});
  EXPECT_TRUE(fs::exists(shot));

  tool({"xdotool", "key", "Return"});
  const fs::path plans = root_ / "data/logs/launch-plans.jsonl";
  ASSERT_TRUE(waitFor([&] { return fs::exists(plans) && !readFile(plans).empty(); })) << readFile(log);
  const auto line = json::parse(readFile(plans).substr(0, readFile(plans).find('\n')));
  EXPECT_EQ(line["key"], "cmd:" + std::to_string(id));
  EXPECT_EQ(line["plan"].dump().find((root_ / "项目 文件夹").string()) != std::string::npos, true) << line.dump();

  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
}

}  // namespace
