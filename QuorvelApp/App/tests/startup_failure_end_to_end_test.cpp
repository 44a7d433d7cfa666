// The real program under Xvfb on a data folder whose engine cannot open (a mac.db written by a newer version): it
// says why in its start-up failure window and keeps the folder's lock while that shows, so a later start of the
// folder reaches it, brings that window to the front and exits 0, instead of waiting and then blaming another
// program for the lock. The windows are read over AT-SPI and their stacking order over X. Skipped, with a message,
// only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/x_windows.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

const std::string kFailureTitle = "Quorvel Dev 无法启动";
const std::string kNewerVersion = "数据文件来自更新版本的 Quorvel，请升级后再使用";

// A mac.db whose schema version (SQLite's user_version) is one this build does not know.
bool writeNewerMacDb(const fs::path& file) {
  sqlite3* db = nullptr;
  const bool written = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return written;
}

class StartupFailureEndToEnd : public ProgramEndToEndTest {
 protected:
  StartupFailureEndToEnd() : ProgramEndToEndTest("startup-failure", Accessibility::widgets) {}

  // The start-up failure windows that show, bottom first.
  std::vector<std::uint32_t> failureWindows(const XWindows& x) const { return x.showing(kFailureTitle); }
  // The showing window of process `pid`, 0 while there is not exactly one.
  std::uint32_t windowOf(pid_t pid) const {
    const auto windows = tools().visibleWindows(pid);
    return windows.size() == 1 ? static_cast<std::uint32_t>(std::stoul(windows[0])) : 0;
  }
};

TEST_F(StartupFailureEndToEnd, ALaterStartBringsTheFailureWindowToTheFrontAndExitsZero) {
  fs::create_directories(dataDir());
  ASSERT_TRUE(writeNewerMacDb(dataDir() / "mac.db"));
  XWindows x(sandbox().display());
  ASSERT_TRUE(x.ready());

  const fs::path firstLog = root() / "first.log";
  Child first = start({}, firstLog);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(widgets().showing(kNewerVersion)) << readFile(firstLog);
  std::uint32_t failed = 0;
  ASSERT_TRUE(waitFor([&] { return (failed = windowOf(first.pid())) != 0; })) << readFile(firstLog);

  // Another window over it: a start on a folder it cannot use, whose own failure window comes up on top.
  std::ofstream(root() / "not-a-folder") << "a file where a data folder should be";
  const fs::path coverLog = root() / "cover.log";
  Child cover({programPath().string(), "--data-dir", (root() / "not-a-folder").string()}, environment(), coverLog);
  ASSERT_TRUE(cover.started());
  std::uint32_t covering = 0;
  ASSERT_TRUE(waitFor([&] {
    covering = windowOf(cover.pid());
    const auto stacked = failureWindows(x);
    return covering != 0 && stacked.size() == 2 && stacked.back() == covering;
  })) << readFile(coverLog);

  const fs::path secondLog = root() / "second.log";
  Child second = start({"quorvel-dev://show?q=x"}, secondLog);
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(secondLog);
  EXPECT_FALSE(fileHas(secondLog, "data folder locked by a program that does not answer")) << readFile(secondLog);
  EXPECT_TRUE(waitFor([&] {
    const auto stacked = failureWindows(x);
    return !stacked.empty() && stacked.back() == failed;
  })) << readFile(firstLog);
  EXPECT_TRUE(fileHas(firstLog, "later start while start-up failed, failure window raised")) << readFile(firstLog);
  // Its own reason still shows, and nobody says that another program holds the folder.
  EXPECT_TRUE(widgets().find(kNewerVersion));
  EXPECT_FALSE(widgets().find("另一个程序正在使用数据文件夹“" + dataDir().string() +
                              "”，Quorvel Dev 无法打开它。请退出那个程序，然后重新打开 Quorvel Dev。"));
  EXPECT_TRUE(fs::exists(tools().screenshot("startup-failure-raised.png")));

  ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.wait(20s), std::optional(1)) << readFile(firstLog);
  ASSERT_EQ(::kill(cover.pid(), SIGTERM), 0);
  EXPECT_EQ(cover.wait(20s), std::optional(1)) << readFile(coverLog);
}

}  // namespace
