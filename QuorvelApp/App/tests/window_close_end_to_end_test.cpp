// The real program under Xvfb: a window opened by a URL forwarded to the running instance closes on the window
// manager's close (WM_DELETE_WINDOW) sent the moment it maps, every time, while its first engine call may still be
// running. Each window opens and closes several times in one run, since a lost close shows only now and then.
// Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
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

struct EarlyClose {
  const char* name;
  const char* url;
  const char* title;
};

void PrintTo(const EarlyClose& window, std::ostream* out) { *out << window.name; }

// The widgets publish themselves over AT-SPI as they do in the other end-to-end runs, when the bus starts.
class WindowCloseEndToEnd : public ProgramEndToEndTest, public ::testing::WithParamInterface<EarlyClose> {
 protected:
  WindowCloseEndToEnd() : ProgramEndToEndTest("close", Accessibility::widgetsWhenAvailable) {}

  void SetUp() override {
    ProgramEndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    windows_.emplace(sandbox().display());
  }
  void TearDown() override {
    windows_.reset();
    ProgramEndToEndTest::TearDown();
  }
  fs::path log() const { return root() / "quorvel.log"; }

  std::optional<XWindows> windows_;
};

TEST_P(WindowCloseEndToEnd, ACloseSentAsTheWindowMapsClosesIt) {
  ASSERT_TRUE(windows_ && windows_->ready()) << "the window list of the display cannot be read";
  Child app = start({"--perf-log", perfLog().string()}, log());
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(perfLog(), "{\"event\":\"ready\""); })) << readFile(log());

  constexpr int kRounds = 5;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Child second = start({GetParam().url}, root() / "second.log");
    ASSERT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
    std::vector<std::uint32_t> shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = windows_->showing(GetParam().title)).empty(); }, 20s, 5ms))
        << readFile(log());
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(windows_->sendClose(shown.front())) << "the window does not take WM_DELETE_WINDOW";
    EXPECT_TRUE(waitFor([&] { return !windows_->isShowing(shown.front()); }, 10s)) << readFile(log());
    ASSERT_TRUE(waitFor([&] { return windows_->showing(GetParam().title).empty(); })) << readFile(log());
  }
  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowCloseEndToEnd,
                         ::testing::Values(EarlyClose{"Account", "quorvel-dev://account", "账户与同步"},
                                           EarlyClose{"Settings", "quorvel-dev://settings", "设置"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
