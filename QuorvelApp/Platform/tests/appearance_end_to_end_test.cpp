// The real program under Xvfb with a fake desktop portal on a private session bus: with the appearance "system",
// the launcher panel turns dark when the portal's "color-scheme" becomes 1 (prefers dark) and light again at 2,
// while it stays shown, without a restart. Saves a screenshot of the panel in each look under
// build/screenshots/. Skipped, with a message, only when Xvfb or the session bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;

// The mean lightness of the image, 0 (black) to 1 (white); -1 when it cannot be read.
double meanLightness(const fs::path& png) {
  const QImage image(QString::fromStdString(png.string()));
  if (image.isNull()) return -1;
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).lightnessF();
  }
  return sum / (static_cast<double>(image.width()) * image.height());
}

class AppearanceEndToEnd : public ProgramEndToEndTest {
 protected:
  AppearanceEndToEnd() : ProgramEndToEndTest("appearance", Accessibility::sessionBus) {}

  void setColorScheme(int scheme) const {
    tools().run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop", "/control",
                 "dev.quorvel.FakeControl.Set", "string:" + std::to_string(scheme)});
  }
  std::string panelWindow(pid_t pid) const {
    const auto windows = tools().visibleWindows(pid);
    return windows.empty() ? std::string() : windows.front();
  }
  // Saves the panel as `name` and answers its mean lightness.
  double shoot(const std::string& window, const std::string& name) const {
    return meanLightness(tools().screenshot(name, window));
  }
};

TEST_F(AppearanceEndToEnd, TheLauncherFollowsTheDesktopWhileShown) {
  const fs::path portalLog = root() / "portal.log";
  Child portal({QUORVEL_FAKE_SERVICES, "portal"}, environment(), portalLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(portalLog, "ready"); })) << readFile(portalLog);

  const fs::path log = root() / "quorvel.log";
  Child app = start({"--test-hotkey"}, log);
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "hotkey registered"); })) << readFile(log);
  tools().xdotool({"key", "ctrl+alt+super+y"});
  std::string window;
  ASSERT_TRUE(waitFor([&] { return !(window = panelWindow(app.pid())).empty(); })) << readFile(log);

  // No preference stated: Qt's own palette, light under Xvfb.
  double lightness = 0;
  EXPECT_TRUE(waitFor([&] { return (lightness = shoot(window, "appearance-e2e-no-preference.png")) > 0.5; }))
      << lightness;

  setColorScheme(1);
  EXPECT_TRUE(waitFor([&] { return (lightness = shoot(window, "appearance-e2e-dark.png")) >= 0 && lightness < 0.5; }))
      << lightness << readFile(log);

  setColorScheme(2);
  EXPECT_TRUE(waitFor([&] { return (lightness = shoot(window, "appearance-e2e-light.png")) > 0.5; })) << lightness;

  ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
  EXPECT_EQ(app.wait(20s), std::optional(0)) << readFile(log);
}

}  // namespace
