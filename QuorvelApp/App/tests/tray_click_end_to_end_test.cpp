// The real program under openbox with a system tray (trayer) on a private Xvfb: the tray icon's menu opens on a
// left click as on a right one, and "打开数据文件夹" on a desktop whose xdg-open has no handler says so in the
// settings window (read over AT-SPI). Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class TrayDesktopEndToEnd : public OpenboxTrayEndToEndTest {
 protected:
  explicit TrayDesktopEndToEnd(Accessibility accessibility) : OpenboxTrayEndToEndTest("tray-click", accessibility) {}

  // True once the icon window exists and is viewable. The empty check comes first, so the window
  // state is not asked for without a window.
  bool trayHoldsTheIcon(const Child& app) const {
    const std::string icon = trayIconWindow(tools(), app.pid());
    return !icon.empty() && windowState(tools(), icon).viewable;
  }
};

// Which mouse button clicks the icon.
struct Click {
  // Ends up in the test's name and in the screenshot's file name, as in "tray-menu-Left.png", so
  // keep it to letters and digits.
  const char* name;
  const char* button;  // as xdotool names it
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the struct's raw bytes.
void PrintTo(const Click& click, std::ostream* out) { *out << click.name; }

class TrayClickEndToEnd : public TrayDesktopEndToEnd, public ::testing::WithParamInterface<Click> {
 protected:
  TrayClickEndToEnd() : TrayDesktopEndToEnd(Accessibility::none) {}
};

TEST_P(TrayClickEndToEnd, OpensTheMenu) {
  Child app = start({"--test-hotkey", "--no-open"}, log());
  ASSERT_TRUE(app.started());
  // The program starts before its icon is docked, so the position may be read just after this
  // wait.
  ASSERT_TRUE(waitFor([&] { return trayHoldsTheIcon(app); })) << readFile(log());

  const WindowState icon = windowState(tools(), trayIconWindow(tools(), app.pid()));
  // The menu is recognised by counting: with n windows visible now, more than n means it opened,
  // and exactly n again means it closed.
  const std::size_t shown = tools().visibleWindows(app.pid()).size();
  tools().xdotool({"mousemove", std::to_string(icon.x + icon.width / 2), std::to_string(icon.y + icon.width / 2),
                   "click", GetParam().button});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindows(app.pid()).size() > shown; }))
      << "no menu window after the click; " << readFile(log());
  tools().screenshot(std::string("tray-menu-") + GetParam().name + ".png");
  // Closes the menu again, so the test also covers dismissing it and the program quits with no
  // menu open.
  tools().xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindows(app.pid()).size() == shown; })) << readFile(log());

  app.terminate();
  // An empty result differs from 0 as well, so the check needs a real exit status.
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

INSTANTIATE_TEST_SUITE_P(Buttons, TrayClickEndToEnd, ::testing::Values(Click{"Left", "1"}, Click{"Right", "3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop whose xdg-open finds no handler for a folder, as Debian's says where no file manager is installed.
class DataFolderEndToEnd : public TrayDesktopEndToEnd {
 protected:
  // This test finds and clicks widgets by name, so it needs accessibility, which the click test
  // does without.
  DataFolderEndToEnd() : TrayDesktopEndToEnd(Accessibility::widgets) {}

  void SetUp() override {
    TrayDesktopEndToEnd::SetUp();
    // A skip or fatal failure in the base's set-up returns from that function alone, so it has to
    // be checked here before the sandbox is used.
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(toolsFolder());
    const fs::path script = toolsFolder() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened().string()
                          << "'\necho 'xdg-open: no method available for opening '\"$1\" >&2\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  std::vector<std::string> environment() const override {
    std::vector<std::string> entries = TrayDesktopEndToEnd::environment();
    for (auto& entry : entries) {
      if (entry.starts_with("PATH=")) entry = "PATH=" + toolsFolder().string() + ":" + entry.substr(5);
    }
    return entries;
  }
  fs::path toolsFolder() const { return root() / "failing-tools"; }
  fs::path opened() const { return root() / "xdg-open.log"; }
};

TEST_F(DataFolderEndToEnd, AFolderTheDesktopCannotOpenIsSaidInTheWindow) {
  Child app = start({"--test-hotkey"}, log());
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return fileHas(log(), "hotkey registered"); })) << readFile(log());
  // A second run passes the URL to the running program and must exit with 0 by itself; the window
  // is then looked for on the display.
  Child second = start({"quorvel-dev://settings"}, root() / "second.log");
  ASSERT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  ASSERT_FALSE(tools().waitForWindow("设置").empty()) << readFile(log());

  ASSERT_TRUE(widgets().click("settings.nav.data")) << readFile(log());
  ASSERT_TRUE(widgets().click("settings.openDataFolder")) << readFile(log());
  ASSERT_TRUE(waitFor([&] { return fileHas(opened(), dataDir().string()); })) << readFile(log());
  // Lives outside the wait so that a failure message can quote the text last read, or say that no
  // bar was found.
  std::optional<AccessibleElement> bar;
  EXPECT_TRUE(waitFor([&] {
    bar = widgets().find("操作没有完成");
    return bar && bar->description == "无法打开“data”";
  })) << (bar ? "the bar says: " + bar->description : "no failure bar; " + readFile(log()));
  tools().screenshot("data-folder-not-opened.png");

  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
