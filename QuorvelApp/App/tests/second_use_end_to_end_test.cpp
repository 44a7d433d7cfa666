// The real program under Xvfb, used twice in a row with its settings as they come (the query is kept on hide): the
// hot key, an alias typed at once, Return; the hot key again, another alias, Return. The second use runs the second
// command: the kept query comes back selected and the first key typed replaces it. Checked through the launch plans
// the engine records (--no-open) and the performance log. Saves a screenshot of the panel as the second hot key
// shows it. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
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

class SecondUseEndToEnd : public ProgramEndToEndTest {
 protected:
  SecondUseEndToEnd() : ProgramEndToEndTest("second-use") {}

  fs::path log() const { return root() / "quorvel.log"; }
  // The launches the engine recorded, one a line.
  std::vector<json> launches() const {
    std::vector<json> lines;
    std::istringstream text(readFile(dataDir() / "logs/launch-plans.jsonl"));
    for (std::string line; std::getline(text, line);) {
      if (!line.empty()) lines.push_back(json::parse(line));
    }
    return lines;
  }
  // Types `alias` as soon as the panel says it is shown, waits until every letter has been searched, then presses
  // Return and waits for the launch the engine records and for the panel to hide.
  void typeAndRun(const Child& app, const std::string& alias, std::size_t launchesBefore) const {
    const std::size_t rendered = perfRecords(perfLog(), "rendered");
    tools().xdotool({"type", alias});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") >= rendered + alias.size(); }))
        << "typing " << alias << " was lost: " << readFile(log());
    tools().xdotool({"key", "Return"});
    ASSERT_TRUE(waitFor([&] { return launches().size() > launchesBefore; }))
        << "Return ran nothing after " << alias << ": " << readFile(log());
    ASSERT_TRUE(waitFor([&] { return tools().visibleWindows(app.pid()).empty(); })) << readFile(log());
  }
};

TEST_F(SecondUseEndToEnd, TheSecondHotKeyRunsTheSecondAlias) {
  const fs::path wechat = root() / "微信";
  const fs::path docs = root() / "项目 文件夹";
  const auto first = seedFolderCommand(dataDir(), "wx", "微信", wechat);
  ASSERT_TRUE(first) << first.error();
  const auto second = seedFolderCommand(dataDir(), "qvdocs", "项目文档", docs);
  ASSERT_TRUE(second) << second.error();

  std::optional<Child> app;
  startAndShowTheLauncher(app, log());
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(typeAndRun(*app, "wx", 0));

  // The hot key and the alias in one go, as a user types them: the keys that come before the panel has the
  // keyboard still reach the field, after the selected query and in order.
  const std::size_t rendered = perfRecords(perfLog(), "rendered");
  tools().xdotool({"key", "ctrl+alt+super+y", "type", "qvdocs"});
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") >= rendered + 6; }))
      << "typing right after the hot key was lost: " << readFile(log());
  tools().xdotool({"key", "Return"});
  ASSERT_TRUE(waitFor([&] { return launches().size() == 2; })) << readFile(log());

  const std::vector<json> plans = launches();
  ASSERT_EQ(plans.size(), 2u) << readFile(dataDir() / "logs/launch-plans.jsonl");
  EXPECT_EQ(plans[0]["key"], "cmd:" + std::to_string(*first));
  EXPECT_EQ(plans[1]["key"], "cmd:" + std::to_string(*second)) << plans[1].dump();
  EXPECT_NE(plans[1]["plan"].dump().find(docs.string()), std::string::npos) << plans[1].dump();

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

// What the user sees on the second hot key: the last query, selected.
TEST_F(SecondUseEndToEnd, TheSecondShowHandsTheKeptQueryBackSelected) {
  const auto seeded = seedFolderCommand(dataDir(), "wx", "微信", root() / "微信");
  ASSERT_TRUE(seeded) << seeded.error();
  std::optional<Child> app;
  startAndShowTheLauncher(app, log());
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(typeAndRun(*app, "wx", 0));

  tools().xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] {
    return perfRecords(perfLog(), "shown") == 2 && !tools().visibleWindows(app->pid()).empty();
  })) << readFile(log());
  EXPECT_TRUE(fs::exists(tools().screenshot("launcher-second-use-kept-query.png")));
  // Backspace takes the whole selected query away: the search runs once, on the empty text.
  const std::size_t rendered = perfRecords(perfLog(), "rendered");
  tools().xdotool({"key", "BackSpace", "Escape"});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindows(app->pid()).empty(); }))
      << "one Backspace left text in the field, so Escape only cleared it: " << readFile(log());
  EXPECT_EQ(perfRecords(perfLog(), "rendered"), rendered + 1);

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
