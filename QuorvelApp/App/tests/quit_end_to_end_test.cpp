// The real program under Xvfb, quit by SIGTERM while the command manager holds unsaved edits: the save prompt
// comes up, and its answer goes on with the quit (a second SIGTERM while it is up quits at once). The manager is
// opened from the launcher and edited the way a user does it, with the widgets found over AT-SPI. Saves a
// screenshot of the prompt. Skipped, with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class QuitEndToEnd : public ProgramEndToEndTest {
 protected:
  QuitEndToEnd() : ProgramEndToEndTest("quit", Accessibility::widgets) {}

  // Starts the program, opens the command manager from the launcher, starts a new command and types its alias,
  // then quits it with SIGTERM: the manager asks whether to save its unsaved edits.
  void quitWithUnsavedEdits(std::optional<Child>& app) const {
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
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    ASSERT_TRUE(widgets().showingEnabled("manager.confirm.secondary")) << readFile(log());
  }

  fs::path log() const { return root() / "quorvel.log"; }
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

}  // namespace
