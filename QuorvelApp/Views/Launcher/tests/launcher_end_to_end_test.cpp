// The real program under Xvfb, the way a user meets the launcher: the hot key shows the panel, typing searches a
// small library, Return runs the command, and a click anywhere in the panel leaves the keys working. Checked
// through what the program writes: the launch plan the engine recorded (--no-open) and the "shown" and
// "rendered" marks of the performance log, and whether the panel's window is still mapped. Saves screenshots of
// the panel with its results and after a click on a row. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace quorvel_app::desktop_testing;

// A window's place on the screen; without a window manager its position is in root-window coordinates.
struct WindowBox {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

class LauncherEndToEnd : public ProgramEndToEndTest {
 protected:
  LauncherEndToEnd() : ProgramEndToEndTest("launcher") {}

  fs::path target() const { return root() / "项目 文件夹"; }
  fs::path otherTarget() const { return root() / "项目 归档"; }
  fs::path log() const { return root() / "quorvel.log"; }
  // A small library of two commands that both match "qvdocs", the exact alias first, saved before the program
  // starts; the program is then started, its panel shown and "qvdocs" typed.
  void startAndTypeForTheCommand(std::optional<Child>& app) {
    const auto seeded = seedFolderCommand(dataDir(), "qvdocs", "项目文档", target());
    ASSERT_TRUE(seeded) << seeded.error();
    commandId_ = *seeded;
    ASSERT_GT(commandId_, 0);
    const auto other = seedFolderCommand(dataDir(), "qvdocsold", "项目归档", otherTarget());
    ASSERT_TRUE(other) << other.error();
    startAndShowTheLauncher(app, log());
    if (HasFatalFailure()) return;
    tools().xdotool({"type", "--delay", "60", "qvdocs"});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") >= 6; })) << readFile(log());
  }
  // The launches the engine recorded, one a line.
  std::vector<json> launches() const {
    std::vector<json> lines;
    std::istringstream text(readFile(dataDir() / "logs/launch-plans.jsonl"));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty()) lines.push_back(json::parse(line));
    }
    return lines;
  }
  // The first launch the engine recorded, once there is one; null when none comes in time.
  json firstLaunch() const {
    if (!waitFor([&] { return !launches().empty(); })) return nullptr;
    return launches().front();
  }
  // The window that has the keyboard, with its geometry.
  WindowBox focusedWindow() const {
    WindowBox box;
    box.id = tools().xdotool({"getwindowfocus"});
    box.id.erase(box.id.find_last_not_of(" \n") + 1);
    std::istringstream lines(tools().xdotool({"getwindowgeometry", "--shell", box.id}));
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
  // The panel, once it has the keyboard and shows both result rows: below its 56 px input row and 1 px separator,
  // each row is 54 px high.
  WindowBox panelWithBothRows() const {
    WindowBox panel;
    waitFor([&] { return (panel = focusedWindow()).height >= 56 + 1 + 2 * 54; });
    return panel;
  }
  bool isMapped(const std::string& window) const {
    return tools().run({"xwininfo", "-id", window}).find("IsViewable") != std::string::npos;
  }

  std::int64_t commandId_ = 0;
};

TEST_F(LauncherEndToEnd, HotkeyTypeReturnRunsTheCommand) {
  std::optional<Child> app;
  startAndTypeForTheCommand(app);
  if (HasFatalFailure()) return;

  ASSERT_GE(panelWithBothRows().height, 56 + 1 + 2 * 54) << readFile(log());
  EXPECT_TRUE(fs::exists(tools().screenshot("launcher-e2e-results.png")));

  tools().xdotool({"key", "Return"});
  const json line = firstLaunch();
  ASSERT_FALSE(line.is_null()) << readFile(log());
  EXPECT_EQ(line["key"], "cmd:" + std::to_string(commandId_));
  EXPECT_EQ(line["plan"].dump().find(target().string()) != std::string::npos, true) << line.dump();

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

// A click on a result row other than the selected one, or on the panel's bare edge, must leave the keys with the
// search field: Return still runs the selected row (a click neither selects nor runs one), typing still searches,
// and Esc still clears and then hides the panel.
TEST_F(LauncherEndToEnd, ClicksInThePanelLeaveTheKeysWithTheSearchField) {
  std::optional<Child> app;
  startAndTypeForTheCommand(app);
  if (HasFatalFailure()) return;
  const WindowBox panel = panelWithBothRows();
  ASSERT_GE(panel.height, 56 + 1 + 2 * 54) << "the panel shows fewer than two result rows";
  ASSERT_EQ(panel.width, 680) << panel.id;

  // The middle of the second row. Return afterwards runs the first row, which stays selected, and nothing else:
  // the click neither ran its row nor selected it.
  tools().clickAt(panel.x + panel.width / 2, panel.y + 56 + 1 + 54 + 54 / 2);
  EXPECT_TRUE(fs::exists(tools().screenshot("launcher-e2e-after-click.png")));
  tools().xdotool({"key", "Return"});
  const json line = firstLaunch();
  ASSERT_FALSE(line.is_null()) << readFile(log());
  EXPECT_EQ(line["key"], "cmd:" + std::to_string(commandId_)) << "the click moved the selection to its row";
  ASSERT_TRUE(waitFor([&] { return !isMapped(panel.id); })) << "the launch did not hide the panel";
  ASSERT_EQ(launches().size(), 1u) << "the click ran its row: " << readFile(dataDir() / "logs/launch-plans.jsonl");

  tools().xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") >= 2 && isMapped(panel.id); })) << readFile(log());
  // The panel's edge, left of the magnifier: the bare background. Typing after it still searches.
  tools().clickAt(panel.x + 4, panel.y + 28);
  const std::size_t rendered = perfRecords(perfLog(), "rendered");
  tools().xdotool({"type", "x"});
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") > rendered; }))
      << "typing after the click was lost";
  // The query is not empty: the first Esc empties it, the second hides the panel.
  tools().xdotool({"key", "Escape"});
  tools().xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return !isMapped(panel.id); })) << "Esc after a click on the panel's edge did nothing";

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
