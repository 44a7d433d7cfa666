// The real program under Xvfb: a window opened by a URL forwarded to the running instance closes on the window
// manager's close (WM_DELETE_WINDOW) sent the moment it maps, every time, while its first engine call may still be
// running. Each window opens and closes several times in one run, since a lost close shows only now and then.
// Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/x_windows.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;
using quorvel_app::desktop_testing::XWindows;

struct EarlyClose {
  const char* name;
  const char* url;
  const char* title;
};

void PrintTo(const EarlyClose& window, std::ostream* out) { *out << window.name; }

class WindowCloseEndToEnd : public ::testing::TestWithParam<EarlyClose> {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-close-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    log_ = root_ / "quorvel.log";
    if (sandbox_->display().empty()) return;
    // The widgets publish themselves over AT-SPI as they do in the other end-to-end runs, when the bus starts.
    sandbox_->startAccessibility();
    windows_.emplace(sandbox_->display());
  }
  void TearDown() override {
    windows_.reset();
    sandbox_.reset();
  }

  std::vector<std::string> quorvel(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv{QUORVEL_APP_PROGRAM, "--data-dir", (root_ / "data").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }

  std::optional<DesktopSandbox> sandbox_;
  std::optional<XWindows> windows_;
  fs::path root_;
  fs::path log_;
};

TEST_P(WindowCloseEndToEnd, ACloseSentAsTheWindowMapsClosesIt) {
  if (!windows_ || !windows_->ready()) GTEST_SKIP() << "Xvfb cannot start here; the end-to-end test needs it";
  const fs::path perf = root_ / "perf.jsonl";
  Child app(quorvel({"--perf-log", perf.string()}), sandbox_->environment(), log_);
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perf, "{\"event\":\"ready\""); })) << readFile(log_);

  constexpr int kRounds = 5;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Child second(quorvel({GetParam().url}), sandbox_->environment(), root_ / "second.log");
    ASSERT_EQ(second.wait(20s), std::optional(0)) << readFile(root_ / "second.log");
    std::vector<std::uint32_t> shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = windows_->showing(GetParam().title)).empty(); }, 20s, 5ms))
        << readFile(log_);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(windows_->sendClose(shown.front())) << "the window does not take WM_DELETE_WINDOW";
    EXPECT_TRUE(waitFor([&] { return !windows_->isShowing(shown.front()); }, 10s)) << readFile(log_);
    ASSERT_TRUE(waitFor([&] { return windows_->showing(GetParam().title).empty(); })) << readFile(log_);
  }
  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log_);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowCloseEndToEnd,
                         ::testing::Values(EarlyClose{"Account", "quorvel-dev://account", "账户与同步"},
                                           EarlyClose{"Settings", "quorvel-dev://settings", "设置"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
