// The real program under Xvfb, quit by SIGTERM while the command manager holds unsaved edits: the save prompt
// comes up, and its answer goes on with the quit (a second SIGTERM while it is up quits at once). The manager is
// opened from the launcher and edited the way a user does it, with the widgets found over AT-SPI. Saves a
// screenshot of the prompt. Skipped, with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/program_paths.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/x_windows.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class QuitEndToEnd : public ProgramEndToEndTest {
 protected:
  QuitEndToEnd() : ProgramEndToEndTest("quit", Accessibility::widgets) {}

  // Starts the program, opens the command manager from the launcher, starts a new command and types its alias.
  void editInTheManager(std::optional<Child>& app) const {
    startAndShowTheLauncher(app, log());
    if (HasFatalFailure()) return;
    const std::string query = "Command Manager";
    tools().xdotool({"type", "--delay", "40", query});
    // One rendering of the results per keystroke: the last one holds the manager's row first.
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") >= query.size(); })) << readFile(log());
    tools().xdotool({"key", "Return"});
    ASSERT_TRUE(widgets().click("manager.new")) << readFile(log());
    ASSERT_TRUE(widgets().click("manager.editor.alias")) << readFile(log());
    tools().xdotool({"type", "--delay", "40", "unsaved"});
    ASSERT_TRUE(widgets().showingEnabled("manager.editor.unsaved")) << readFile(log());
  }

  // That, then a SIGTERM: the manager asks whether to save its unsaved edits.
  void quitWithUnsavedEdits(std::optional<Child>& app) const {
    editInTheManager(app);
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    ASSERT_TRUE(widgets().showingEnabled("manager.confirm.secondary")) << readFile(log());
  }

  fs::path log() const { return root() / "quorvel.log"; }

  // Whether the library of the data folder holds a command `alias`, read through the engine once the app is gone.
  bool libraryHolds(const std::string& alias) const {
    quorvel_app::EngineOpenConfig config;
    config.mode = "dev";
    config.dataDir = dataDir().string();
    config.noOpen = true;
    config.resourcesDir = programResources().string();
    auto engine = quorvel_app::Engine::open(config, quorvel_app::realEngineFunctions(),
                                            std::make_shared<quorvel_app::testing::ManualMainQueue>());
    if (!engine) return false;
    auto listed = (*engine)->callJSON("commands.list", nlohmann::json::object());
    (*engine)->close();
    return listed && listed->find("\"alias\":\"" + alias + "\"") != std::string::npos;
  }
};

TEST_F(QuitEndToEnd, SigtermWithUnsavedEditsQuitsOnceThePromptIsAnswered) {
  std::optional<Child> app;
  quitWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fs::exists(tools().screenshot("quit-unsaved-prompt.png")));
  EXPECT_EQ(app->wait(1s), std::nullopt) << "the quit waits for the answer";
  ASSERT_TRUE(widgets().click("manager.confirm.secondary"));  // 不保存
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
}

TEST_F(QuitEndToEnd, ASecondSigtermWhileThePromptIsUpQuitsAtOnce) {
  std::optional<Child> app;
  quitWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
}

// 返回编辑 drops the quit. Closing the manager then brings up its own prompt, and a SIGTERM while that is up is a
// first one: it asks again rather than quitting without saving, and 保存并继续 saves the edit before the app ends.
TEST_F(QuitEndToEnd, ASigtermAfterKeepEditingAsksAgainAndItsSaveKeepsTheEdit) {
  std::optional<Child> app;
  editInTheManager(app);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(widgets().click("manager.editor.target")) << readFile(log());  // a command that can be saved
  tools().xdotool({"type", "--delay", "20", root().string()});
  ASSERT_TRUE(widgets().textBecomes("manager.editor.target", root().string())) << readFile(log());
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  ASSERT_TRUE(widgets().click("manager.confirm.cancel")) << readFile(log());  // 返回编辑
  ASSERT_TRUE(waitFor([&] { return !widgets().find("manager.confirm.secondary"); })) << readFile(log());
  XWindows windows(sandbox().display());
  const auto manager = windows.showing("命令管理器");
  ASSERT_EQ(manager.size(), 1u);
  ASSERT_TRUE(windows.sendClose(manager.front()));
  ASSERT_TRUE(widgets().showingEnabled("manager.confirm.secondary")) << "the close asks: " << readFile(log());

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  ASSERT_TRUE(waitFor([&] { return occurrences(readFile(log()), "SIGTERM received") == 2; })) << readFile(log());
  ASSERT_TRUE(widgets().click("manager.confirm.primary")) << "the prompt still asks: " << readFile(log());  // 保存并继续
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_FALSE(fileHas(log(), "quitting without waiting for the open prompt")) << readFile(log());
  EXPECT_TRUE(libraryHolds("unsaved"));
}

// Ctrl+Q, the key the tray menu shows for 退出, asks about the unsaved edits as SIGTERM does.
TEST_F(QuitEndToEnd, CtrlQWithUnsavedEditsAsksBeforeItQuits) {
  std::optional<Child> app;
  editInTheManager(app);
  if (HasFatalFailure()) return;
  tools().xdotool({"key", "ctrl+q"});
  ASSERT_TRUE(widgets().click("manager.confirm.secondary")) << readFile(log());  // 不保存
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
  EXPECT_FALSE(libraryHolds("unsaved"));
}

}  // namespace
