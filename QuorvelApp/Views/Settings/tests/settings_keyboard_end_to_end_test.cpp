// The real program under openbox on a private Xvfb, the way a keyboard user meets the settings: ⌃, from the
// launcher opens them, Tab walks to the switch 唤出时切换到英文输入 and Space flips it. The switch keeps the keyboard
// (AT-SPI reads it focused) and the next Tab reaches the switch drawn below it. The widgets are read over AT-SPI by
// their identifiers; a screenshot of the window after the change goes under the build folder. Skipped, with a
// message, only when Xvfb or the accessibility bus cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class SettingsKeyboardEndToEnd : public ProgramEndToEndTest {
 protected:
  SettingsKeyboardEndToEnd() : ProgramEndToEndTest("settings-keys", Accessibility::widgets, "settings.window") {}

  void SetUp() override {
    ProgramEndToEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    windowManager_.emplace(std::vector<std::string>{"openbox"}, environment(), root() / "openbox.log");
    ASSERT_TRUE(waitFor([&] {
      return tools().run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
    })) << readFile(root() / "openbox.log");
  }
  void TearDown() override {
    app_.reset();
    windowManager_.reset();
    ProgramEndToEndTest::TearDown();
  }

  fs::path log() const { return root() / "quorvel.log"; }
  bool focused(const std::string& control) const {
    const auto element = widgets().find(control);
    return element && element->focused;
  }

  std::optional<Child> windowManager_;
  std::optional<Child> app_;
};

TEST_F(SettingsKeyboardEndToEnd, SpaceOnASwitchKeepsTheKeyboardOnIt) {
  startAndShowTheLauncher(app_, log());
  if (HasFatalFailure()) return;
  tools().xdotool({"key", "ctrl+comma"});
  const std::string window = tools().waitForWindow("设置");
  ASSERT_FALSE(window.empty()) << readFile(log());
  ASSERT_TRUE(tools().waitForKeyboard(window));
  ASSERT_TRUE(widgets().showing("settings.asciiInput")) << readFile(log());

  // Each Tab is read back before the next one is typed: the reader's look goes through the program's event loop,
  // after the key it was sent behind.
  constexpr int kTabStops = 30;  // far more than the window has before the switch
  int tabs = 0;
  while (!focused("settings.asciiInput") && tabs < kTabStops) {
    tools().xdotool({"key", "Tab"});
    ++tabs;
  }
  const auto before = widgets().find("settings.asciiInput");
  ASSERT_TRUE(before && before->focused) << "Tab did not reach the switch in " << kTabStops << " presses";

  tools().xdotool({"key", "space"});
  ASSERT_TRUE(waitFor([&] {
    const auto toggle = widgets().find("settings.asciiInput");
    return toggle && toggle->checked != before->checked;
  })) << readFile(log());
  tools().screenshot(fs::path("settings") / "keyboard-e2e-after-space.png", window);
  EXPECT_TRUE(focused("settings.asciiInput")) << "the keyboard left the switch it flipped";
  EXPECT_FALSE(focused("settings.nav.general"));

  tools().xdotool({"key", "Tab"});
  EXPECT_TRUE(waitFor([&] { return focused("settings.sounds"); })) << "Tab from the switch went elsewhere";

  app_->terminate();
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
