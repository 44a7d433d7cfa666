// The real program under Xvfb, quit by SIGTERM while the command manager holds unsaved edits: the save prompt
// comes up, and its answer goes on with the quit (a second SIGTERM while it is up quits at once). The manager is
// opened from the launcher and edited the way a user does it, with the widgets found over AT-SPI. Saves a
// screenshot of the prompt. Skipped, with a message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::AccessibilityReader;
using quorvel_app::desktop_testing::AccessibleElement;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;

class QuitEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-quit-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    log_ = root_ / "quorvel.log";
    ready_ = !sandbox_->display().empty() && sandbox_->startAccessibility();
    if (ready_) reader_.emplace(sandbox_->accessibilityBus());
  }
  void TearDown() override {
    reader_.reset();
    sandbox_.reset();
  }

  void run(const std::vector<std::string>& argv) const {
    Child tool(argv, sandbox_->environment(), root_ / "tools.log");
    tool.wait(15s);
  }
  std::optional<AccessibleElement> showing(const std::string& name) const {
    std::optional<AccessibleElement> found;
    waitFor([&] { return (found = reader_->find(name)) && found->enabled; });
    return found && found->enabled ? found : std::nullopt;
  }
  bool click(const std::string& name) const {
    const auto target = showing(name);
    if (!target) return false;
    run({"xdotool", "mousemove", std::to_string(target->extents.centreX()), std::to_string(target->extents.centreY()),
         "click", "1"});
    return true;
  }

  // Starts the program, opens the command manager from the launcher, starts a new command and types its alias:
  // the manager now holds unsaved edits.
  void startWithUnsavedEdits(std::optional<Child>& app) {
    const fs::path perf = root_ / "perf.jsonl";
    app.emplace(std::vector<std::string>{QUORVEL_APP_PROGRAM, "--data-dir", (root_ / "data").string(), "--test-hotkey",
                                         "--no-open", "--perf-log", perf.string()},
                sandbox_->environment(), log_);
    ASSERT_TRUE(app->started());
    ASSERT_TRUE(waitFor([&] { return fileHas(log_, "hotkey registered"); })) << readFile(log_);
    run({"xdotool", "key", "ctrl+alt+super+y"});
    ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"shown\""); })) << readFile(log_);
    const std::string query = "Command Manager";
    run({"xdotool", "type", "--delay", "40", query});
    // One rendering of the results per keystroke: the last one holds the manager's row first.
    ASSERT_TRUE(waitFor([&] {
      return quorvel_app::desktop_testing::occurrences(readFile(perf), "{\"event\":\"rendered\"") >= query.size();
    })) << readFile(log_);
    run({"xdotool", "key", "Return"});
    ASSERT_TRUE(click("manager.new")) << readFile(log_);
    ASSERT_TRUE(click("manager.editor.alias")) << readFile(log_);
    run({"xdotool", "type", "--delay", "40", "unsaved"});
    ASSERT_TRUE(showing("manager.editor.unsaved")) << readFile(log_);
  }
  void screenshot(const std::string& name) const {
    fs::create_directories(fs::path(QUORVEL_BINARY_DIR) / "screenshots");
    const fs::path shot = fs::path(QUORVEL_BINARY_DIR) / "screenshots" / name;
    fs::remove(shot);
    run({"import", "-window", "root", shot.string()});
    EXPECT_TRUE(fs::exists(shot));
  }

  std::optional<DesktopSandbox> sandbox_;
  std::optional<AccessibilityReader> reader_;
  fs::path root_;
  fs::path log_;
  bool ready_ = false;
};

TEST_F(QuitEndToEnd, SigtermWithUnsavedEditsQuitsOnceThePromptIsAnswered) {
  if (!ready_) GTEST_SKIP() << "Xvfb or the accessibility bus cannot start here; the end-to-end test needs them";
  std::optional<Child> app;
  startWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  ASSERT_TRUE(showing("manager.confirm.secondary")) << readFile(log_);
  screenshot("quit-unsaved-prompt.png");
  EXPECT_EQ(app->wait(1s), std::nullopt) << "the quit waits for the answer";
  ASSERT_TRUE(click("manager.confirm.secondary"));  // 不保存
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log_);
  EXPECT_TRUE(fileHas(log_, "terminating"));
}

TEST_F(QuitEndToEnd, ASecondSigtermWhileThePromptIsUpQuitsAtOnce) {
  if (!ready_) GTEST_SKIP() << "Xvfb or the accessibility bus cannot start here; the end-to-end test needs them";
  std::optional<Child> app;
  startWithUnsavedEdits(app);
  if (HasFatalFailure()) return;
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  ASSERT_TRUE(showing("manager.confirm.secondary")) << readFile(log_);
  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log_);
  EXPECT_TRUE(fileHas(log_, "terminating"));
}

}  // namespace
