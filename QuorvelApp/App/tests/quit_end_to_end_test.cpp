// The real program under Xvfb, quit by SIGTERM while the command manager holds an unsaved edit: the save prompt
// comes up, and its answer goes on with the quit, with the edit in the library after 保存 and not after 不保存 (a
// second SIGTERM while it is up quits at once). The manager is opened from the launcher and edited the way a user
// does it, with the widgets found over AT-SPI; the library is read back through the engine once the program has
// ended. Saves a screenshot of the prompt. Skipped, with a message, only when Xvfb or the accessibility bus cannot
// start.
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
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/x_windows.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

const std::string kTitle = "项目文档";

class QuitEndToEnd : public ProgramEndToEndTest {
 protected:
  QuitEndToEnd() : ProgramEndToEndTest("quit", Accessibility::widgets) {}

  // Saves one command, starts the program, opens the command manager from the launcher, opens the command in the
  // editor and adds "x" to its title, an edit the manager has not saved yet.
  void editInTheManager(std::optional<Child>& app) const {
    const auto seeded = seedFolderCommand(dataDir(), "qvdocs", kTitle, root() / "docs");
    ASSERT_TRUE(seeded) << seeded.error();
    startAndShowTheLauncher(app, log());
    if (HasFatalFailure()) return;
    const std::string query = "Command Manager";
    tools().xdotool({"type", "--delay", "40", query});
    // One rendering of the results per keystroke: the last one holds the manager's row first.
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "rendered") >= query.size(); })) << readFile(log());
    tools().xdotool({"key", "Return"});
    // The command's row is the first of the list.
    const auto list = widgets().showing("manager.list");
    ASSERT_TRUE(list) << readFile(log());
    tools().clickAt(list->extents.x + list->extents.width / 2, list->extents.y + 20);
    ASSERT_TRUE(widgets().textBecomes("manager.editor.title", kTitle)) << readFile(log());
    ASSERT_TRUE(widgets().click("manager.editor.title")) << readFile(log());
    tools().xdotool({"key", "End"});
    tools().xdotool({"type", "--delay", "40", "x"});
    ASSERT_TRUE(widgets().textBecomes("manager.editor.title", kTitle + "x")) << readFile(log());
    ASSERT_TRUE(widgets().showingEnabled("manager.editor.unsaved")) << readFile(log());
  }

  // That, then a SIGTERM: the manager asks whether to save its unsaved edits.
  void quitWithUnsavedEdits(std::optional<Child>& app) const {
    editInTheManager(app);
    if (HasFatalFailure()) return;
    ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
    ASSERT_TRUE(widgets().showingEnabled("manager.confirm.secondary")) << readFile(log());
    ASSERT_EQ(app->wait(0ms), std::nullopt) << "the quit did not wait for the answer";
  }
  // The titles of the library's commands, read once the program has ended.
  std::vector<std::string> savedTitles() const {
    std::vector<std::string> titles;
    const auto commands = libraryCommands(dataDir());
    EXPECT_TRUE(commands) << commands.error();
    if (commands) {
      for (const auto& command : *commands) titles.push_back(command.value("title", ""));
    }
    return titles;
  }

  fs::path log() const { return root() / "quorvel.log"; }
};

// Answered 不保存, the quit goes on and the library keeps the command as it was.
TEST_F(QuitEndToEnd, SigtermWithUnsavedEditsQuitsWithoutTheEditOnDontSave) {
  std::optional<Child> app;
  quitWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fs::exists(tools().screenshot("quit-unsaved-prompt.png")));
  ASSERT_TRUE(widgets().click("manager.confirm.secondary"));  // 不保存
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
  EXPECT_EQ(savedTitles(), std::vector<std::string>{"项目文档"});
}

// Answered 保存, the edit is saved before the quit goes on.
TEST_F(QuitEndToEnd, SigtermWithUnsavedEditsQuitsWithTheEditOnSave) {
  std::optional<Child> app;
  quitWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(widgets().click("manager.confirm.primary"));  // 保存
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
  EXPECT_EQ(savedTitles(), std::vector<std::string>{"项目文档x"});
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
  ASSERT_TRUE(widgets().click("manager.confirm.primary"))
      << "the prompt still asks: " << readFile(log());  // 保存并继续
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_FALSE(fileHas(log(), "quitting without waiting for the open prompt")) << readFile(log());
  EXPECT_EQ(savedTitles(), std::vector<std::string>{"项目文档x"});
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
  EXPECT_EQ(savedTitles(), std::vector<std::string>{"项目文档"});
}

}  // namespace
