// The real program under Xvfb, the way a user meets the launcher: the hot key shows the panel, typing searches a
// small library, Return runs the command. Checked through what the program writes: the launch plan the engine
// recorded (--no-open) and the "shown" and "rendered" marks of the performance log. Saves a screenshot of the
// panel with its results. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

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
using nlohmann::json;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;

const fs::path kBundle = fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app";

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
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-launcher-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    display_ = sandbox_->display();
    fs::create_directories(root_ / "项目 文件夹");
  }
  void TearDown() override { sandbox_.reset(); }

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

  std::vector<std::string> environment() const { return sandbox_->environment(); }
  void tool(const std::vector<std::string>& argv) const {
    Child child(argv, environment(), root_ / "tools.log");
    child.wait(15s);
  }

  std::optional<DesktopSandbox> sandbox_;
  fs::path root_;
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
