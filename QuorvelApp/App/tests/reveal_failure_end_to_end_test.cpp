// The real program under Xvfb on a desktop that cannot show a file: no file manager on the session bus and no
// application for folders. Ctrl+Return on a path result says so in the panel's info bar, as Return says a path it
// cannot open: the panel, hidden while the desktop was asked, comes back with "无法打开“report”". Skipped, with a
// message, where Xvfb or the buses cannot start, or where this machine has an application for folders.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class RevealFailureEndToEnd : public ProgramEndToEndTest {
 protected:
  RevealFailureEndToEnd() : ProgramEndToEndTest("reveal", Accessibility::widgets) {}
  fs::path log() const { return root() / "quorvel.log"; }
};

TEST_F(RevealFailureEndToEnd, CtrlReturnOnAPathTheDesktopCannotShowSaysSo) {
  const std::string folderApp = tools().run({"xdg-mime", "query", "default", "inode/directory"});
  if (folderApp.find(".desktop") != std::string::npos) {
    GTEST_SKIP() << "this machine opens folders with " << folderApp << "; the run needs a desktop that cannot";
  }
  const fs::path report = root() / "report.txt";
  std::ofstream(report) << "x";
  std::optional<Child> app;
  // Without --no-open: the reveal goes to the desktop. Nothing here is opened.
  app.emplace(quorvel({"--test-hotkey", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0 && fileHas(log(), "hotkey registered"); }))
      << readFile(log());
  tools().xdotool({"key", "ctrl+alt+super+y"});
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") == 1; })) << readFile(log());
  tools().xdotool({"type", report.string()});
  ASSERT_TRUE(widgets().textBecomes("搜索", report.string())) << readFile(log());

  tools().xdotool({"key", "ctrl+Return"});
  EXPECT_TRUE(widgets().showing("无法打开“report”")) << readFile(log());
  EXPECT_FALSE(tools().visibleWindows(app->pid()).empty()) << "the panel did not come back with the failure";
  EXPECT_TRUE(fs::exists(tools().screenshot("launcher-reveal-failure.png")));

  ASSERT_EQ(::kill(app->pid(), SIGTERM), 0);
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
