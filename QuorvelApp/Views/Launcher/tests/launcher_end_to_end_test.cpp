// The real program under Xvfb, the way a user meets the launcher: the hot key shows the panel, typing searches a
// small library, Return runs the command, and a click anywhere in the panel leaves the keys working. Checked
// through what the program writes: the launch plan the engine recorded (--no-open) and the "shown" and
// "rendered" marks of the performance log, and whether the panel's window is still mapped. Saves screenshots of
// the panel with its results and after a click on a row. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <signal.h>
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

std::size_t eventCount(const fs::path& perf, const std::string& event) {
  std::size_t count = 0;
  for (const auto& e : perfEvents(perf)) count += e == event;
  return count;
}

// A window's place on the screen; without a window manager its position is in root-window coordinates.
struct WindowBox {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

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
  std::string toolOutput(const std::vector<std::string>& argv) const {
    const fs::path out = root_ / "tool-output.txt";
    fs::remove(out);
    Child child(argv, environment(), out);
    child.wait(15s);
    return readFile(out);
  }
  // The window that has the keyboard, with its geometry.
  WindowBox focusedWindow() const {
    WindowBox box;
    box.id = toolOutput({"xdotool", "getwindowfocus"});
    box.id.erase(box.id.find_last_not_of(" \n") + 1);
    std::istringstream lines(toolOutput({"xdotool", "getwindowgeometry", "--shell", box.id}));
    for (std::string line; std::getline(lines, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (name == "X") box.x = value;
      if (name == "Y") box.y = value;
      if (name == "WIDTH") box.width = value;
      if (name == "HEIGHT") box.height = value;
    }
    return box;
  }
  bool isMapped(const std::string& window) const {
    return toolOutput({"xwininfo", "-id", window}).find("IsViewable") != std::string::npos;
  }
  void click(int x, int y) const {
    tool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
  }
  fs::path screenshot(const std::string& name) const {
    fs::create_directories(fs::path(QUORVEL_BINARY_DIR) / "screenshots");
    const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / "screenshots" / name;
    fs::remove(shot);
    tool({"import", "-window", "root", shot.string()});
    return shot;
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

// A click on a result row, or on the panel's bare edge, must leave the keys with the search field: Return still
// runs the selected row (a click neither selects nor runs one), typing still searches, and Esc still clears and
// then hides the panel.
TEST_F(LauncherEndToEnd, ClicksInThePanelLeaveTheKeysWithTheSearchField) {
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

  tool({"xdotool", "key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return hasEvent(perf, "shown"); })) << readFile(log);
  tool({"xdotool", "type", "--delay", "60", "qvdocs"});
  ASSERT_TRUE(waitFor([&] { return eventCount(perf, "rendered") >= 6; })) << readFile(log);
  const WindowBox panel = focusedWindow();
  ASSERT_EQ(panel.width, 680) << panel.id;
  ASSERT_GT(panel.height, 56) << "the panel shows no result row";

  // The first row: below the 56 px input row and its 1 px separator, 54 px high.
  click(panel.x + panel.width / 2, panel.y + 56 + 1 + 54 / 2);
  EXPECT_TRUE(fs::exists(screenshot("launcher-e2e-after-click.png")));
  tool({"xdotool", "key", "Return"});
  const fs::path plans = root_ / "data/logs/launch-plans.jsonl";
  ASSERT_TRUE(waitFor([&] { return fs::exists(plans) && !readFile(plans).empty(); })) << readFile(log);
  const auto line = json::parse(readFile(plans).substr(0, readFile(plans).find('\n')));
  EXPECT_EQ(line["key"], "cmd:" + std::to_string(id));
  ASSERT_TRUE(waitFor([&] { return !isMapped(panel.id); })) << "the launch did not hide the panel";

  tool({"xdotool", "key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return eventCount(perf, "shown") >= 2 && isMapped(panel.id); })) << readFile(log);
  // The panel's edge, left of the magnifier: the bare background. Typing after it still searches.
  click(panel.x + 4, panel.y + 28);
  const std::size_t rendered = eventCount(perf, "rendered");
  tool({"xdotool", "type", "x"});
  ASSERT_TRUE(waitFor([&] { return eventCount(perf, "rendered") > rendered; })) << "typing after the click was lost";
  // The query is not empty: the first Esc empties it, the second hides the panel.
  tool({"xdotool", "key", "Escape"});
  tool({"xdotool", "key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return !isMapped(panel.id); })) << "Esc after a click on the panel's edge did nothing";

  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
}

}  // namespace
