// The real program on the desktop a user runs it on: openbox with a system tray (trayer) on a private Xvfb. The
// tray icon stays embedded and 22 pixels wide through onboarding, a settings and look change and a closed window;
// a minimized window comes back restored, raised and with the keyboard whenever the app shows it; Ctrl+Q quits from
// every window. Saves screenshots of the tray. Skipped, with a message, only when Xvfb cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "openbox_desktop.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/perf_log.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/desktop_testing/x_windows.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

class DesktopEndToEnd : public OpenboxTrayEndToEndTest {
 protected:
  explicit DesktopEndToEnd(Accessibility accessibility = Accessibility::none)
      : OpenboxTrayEndToEndTest("desktop", accessibility) {}

  // Whether the tray shows the icon of `app` as it embedded it: mapped, 22 pixels wide.
  bool trayShowsTheIcon(const Child& app) const {
    const std::string icon = trayIconWindow(tools(), app.pid());
    if (icon.empty()) return false;
    const WindowState state = windowState(tools(), icon);
    return state.viewable && state.width == 22;
  }
  std::string describeTheIcon(const Child& app) const {
    const std::string icon = trayIconWindow(tools(), app.pid());
    if (icon.empty()) return "no tray icon window; " + readFile(log());
    const WindowState state = windowState(tools(), icon);
    return std::string(state.viewable ? "mapped" : "unmapped") + ", " + std::to_string(state.width) + " pixels wide";
  }

  // A second start that hands `url` to the running instance.
  void forward(const std::string& url) const {
    Child second = start({url}, root() / "second.log");
    ASSERT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  }
};

TEST_F(DesktopEndToEnd, TheTrayIconStaysThroughOnboarding) {
  Child app = start({"--no-open", "--perf-log", perfLog().string()}, log());
  ASSERT_TRUE(app.started());
  const std::string welcome = tools().waitForWindow("欢迎");
  ASSERT_FALSE(welcome.empty()) << readFile(log());
  ASSERT_TRUE(waitFor([&] { return trayShowsTheIcon(app); })) << describeTheIcon(app);
  tools().screenshot("tray-during-onboarding.png");

  // 下一步, then 完成, typed once the window has the keyboard: onboarding closes and the launcher shows.
  ASSERT_TRUE(tools().waitForKeyboard(welcome)) << "the keyboard is on " << activeWindow(tools());
  tools().xdotool({"key", "Return", "Return"});
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindow("欢迎").empty() && perfRecords(perfLog(), "shown") > 0; }))
      << readFile(log());
  EXPECT_TRUE(trayShowsTheIcon(app)) << describeTheIcon(app);
  tools().screenshot("tray-after-onboarding.png");

  // The icon's menu opens on a click of its own (its keys read Ctrl+…, as the hot key's words do).
  const WindowState icon = windowState(tools(), trayIconWindow(tools(), app.pid()));
  const std::size_t shown = tools().visibleWindows(app.pid()).size();
  tools().xdotool(
      {"mousemove", std::to_string(icon.x + icon.width / 2), std::to_string(icon.y + icon.width / 2), "click", "3"});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindows(app.pid()).size() > shown; })) << readFile(log());
  tools().screenshot("tray-menu.png");
  tools().xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return tools().visibleWindows(app.pid()).size() == shown; })) << readFile(log());

  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

// The same through the settings window, driven over AT-SPI: the launcher's look switched to dark (a settings change
// and a look change) leaves the icon where it is; "在菜单栏显示图标" switched off takes it away and on brings it back;
// the settings window closing then hides the app and leaves the icon.
class TraySettingsEndToEnd : public DesktopEndToEnd {
 protected:
  TraySettingsEndToEnd() : DesktopEndToEnd(Accessibility::widgets) {}
};

TEST_F(TraySettingsEndToEnd, TheTrayIconStaysThroughALookChangeAndFollowsItsSetting) {
  Child app = start({"--test-hotkey", "--no-open"}, log());
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitFor([&] { return trayShowsTheIcon(app); })) << describeTheIcon(app);
  forward("quorvel-dev://settings");
  ASSERT_FALSE(tools().waitForWindow("设置").empty()) << readFile(log());

  ASSERT_TRUE(widgets().click("settings.nav.appearance")) << readFile(log());
  ASSERT_TRUE(widgets().click("深色")) << readFile(log());  // a segment is named by its label
  ASSERT_TRUE(waitFor([&] {
    const auto toast = widgets().find("toast");
    return toast && toast->description == "已保存";
  })) << readFile(log());
  EXPECT_TRUE(trayShowsTheIcon(app)) << describeTheIcon(app);

  ASSERT_TRUE(widgets().click("settings.nav.general")) << readFile(log());
  ASSERT_TRUE(widgets().click("settings.menuBarIcon")) << readFile(log());
  EXPECT_TRUE(waitFor([&] { return trayIconWindow(tools(), app.pid()).empty(); })) << describeTheIcon(app);
  ASSERT_TRUE(widgets().click("settings.menuBarIcon")) << readFile(log());
  EXPECT_TRUE(waitFor([&] { return trayShowsTheIcon(app); })) << describeTheIcon(app);

  // The last window closing hides the app, never the tray's icon.
  const std::string settings = tools().visibleWindow("设置");
  ASSERT_FALSE(settings.empty()) << readFile(log());
  XWindows windows(sandbox().display());
  ASSERT_TRUE(windows.sendClose(static_cast<std::uint32_t>(std::stoul(settings))));  // the close button's message
  ASSERT_TRUE(waitFor([&] { return tools().visibleWindow("设置").empty(); })) << readFile(log());
  EXPECT_TRUE(trayShowsTheIcon(app)) << describeTheIcon(app);

  app.terminate();
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log());
}

// How a window is shown again once the user has minimized it.
struct Reshow {
  const char* name;
  const char* title;
  const char* launcherKey;  // pressed in the launcher; none: the URL opens it
  const char* url;
};

void PrintTo(const Reshow& reshow, std::ostream* out) { *out << reshow.name; }

class MinimizedWindowEndToEnd : public DesktopEndToEnd, public ::testing::WithParamInterface<Reshow> {
 protected:
  // The launcher, then its key; or the URL through a second start.
  void showTheWindow(std::size_t launcherShows) const {
    if (!GetParam().launcherKey) {
      forward(GetParam().url);
      return;
    }
    tools().xdotool({"key", "ctrl+alt+super+y"});
    ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "shown") >= launcherShows; })) << readFile(log());
    tools().xdotool({"key", GetParam().launcherKey});
  }
};

TEST_P(MinimizedWindowEndToEnd, ComesBackRestoredRaisedAndWithTheKeyboard) {
  std::optional<Child> app;
  app.emplace(quorvel({"--test-hotkey", "--no-open", "--perf-log", perfLog().string()}), environment(), log());
  ASSERT_TRUE(waitFor([&] { return perfRecords(perfLog(), "ready") > 0 && fileHas(log(), "hotkey registered"); }))
      << readFile(log());
  showTheWindow(1);
  if (HasFatalFailure()) return;
  const std::string window = tools().waitForWindow(GetParam().title);
  ASSERT_FALSE(window.empty()) << readFile(log());

  tools().xdotool({"windowminimize", window});
  ASSERT_TRUE(waitFor([&] {
    const WindowState state = windowState(tools(), window);
    return state.wmState == "Iconic" && state.hidden;
  })) << readFile(log());

  showTheWindow(2);
  if (HasFatalFailure()) return;
  WindowState state;
  EXPECT_TRUE(waitFor([&] {
    state = windowState(tools(), window);
    return state.viewable && state.wmState == "Normal" && !state.hidden && activeWindow(tools()) == window;
  })) << "WM_STATE "
      << state.wmState << (state.hidden ? ", hidden" : "") << "; active " << activeWindow(tools());

  app->terminate();
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
}

INSTANTIATE_TEST_SUITE_P(Windows, MinimizedWindowEndToEnd,
                         ::testing::Values(Reshow{"ManagerByCtrlL", "命令管理器", "ctrl+l", nullptr},
                                           Reshow{"SettingsByCtrlComma", "设置", "ctrl+comma", nullptr},
                                           Reshow{"SettingsByUrl", "设置", nullptr, "quorvel-dev://settings"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Q, the quit's key the tray menu shows, quits from whichever window has the keyboard.
struct QuitFrom {
  const char* name;
  const char* launcherKey;  // opens the window from the launcher; none: the launcher itself
  const char* title;
};

void PrintTo(const QuitFrom& from, std::ostream* out) { *out << from.name; }

class CtrlQEndToEnd : public DesktopEndToEnd, public ::testing::WithParamInterface<QuitFrom> {};

TEST_P(CtrlQEndToEnd, Quits) {
  std::optional<Child> app;
  startAndShowTheLauncher(app, log());
  if (HasFatalFailure()) return;
  if (GetParam().launcherKey) {
    tools().xdotool({"key", GetParam().launcherKey});
    const std::string window = tools().waitForWindow(GetParam().title);
    ASSERT_FALSE(window.empty()) << readFile(log());
    ASSERT_TRUE(waitFor([&] { return activeWindow(tools()) == window; })) << readFile(log());
  }
  tools().xdotool({"key", "ctrl+q"});
  EXPECT_EQ(app->wait(20s), std::optional(0)) << readFile(log());
  EXPECT_TRUE(fileHas(log(), "terminating"));
}

INSTANTIATE_TEST_SUITE_P(Windows, CtrlQEndToEnd,
                         ::testing::Values(QuitFrom{"Launcher", nullptr, nullptr},
                                           QuitFrom{"Manager", "ctrl+l", "命令管理器"},
                                           QuitFrom{"Settings", "ctrl+comma", "设置"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
