// The real program under Xvfb with a fake desktop portal on a private session bus: with the appearance "system",
// the launcher panel turns dark when the portal's "color-scheme" becomes 1 (prefers dark) and light again at 2,
// while it stays shown, without a restart. Saves a screenshot of the panel in each look under
// build/screenshots/. Skipped, with a message, only when Xvfb or the session bus cannot start.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/desktop_sandbox.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvel_app::desktop_testing::Child;
using quorvel_app::desktop_testing::DesktopSandbox;
using quorvel_app::desktop_testing::fileHas;
using quorvel_app::desktop_testing::readFile;
using quorvel_app::desktop_testing::waitFor;

const fs::path kProgram = fs::path(QUORVEL_BINARY_DIR) / "Quorvel.app/Contents/MacOS/Quorvel";
const fs::path kShots = fs::path(QUORVEL_BINARY_DIR) / "screenshots";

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

class AppearanceEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.emplace(fs::temp_directory_path() / ("quorvel-appearance-e2e-" + std::to_string(::getpid())));
    root_ = sandbox_->root();
    ready_ = !sandbox_->display().empty() && sandbox_->startAccessibility();
  }
  void TearDown() override { sandbox_.reset(); }

  std::string run(const std::vector<std::string>& argv) const {
    const fs::path out = root_ / "tool.out";
    fs::remove(out);
    Child tool(argv, sandbox_->environment(), out);
    tool.wait(10s);
    return readFile(out);
  }
  void setColorScheme(int scheme) const {
    run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop", "/control",
         "dev.quorvel.FakeControl.Set", "string:" + std::to_string(scheme)});
  }
  std::string panelWindow(pid_t pid) const {
    const std::string found = run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    return found.substr(0, found.find('\n'));
  }
  // Saves the panel as `name` and answers its mean lightness.
  double shoot(const std::string& window, const std::string& name) const {
    const fs::path shot = kShots / name;
    fs::remove(shot);
    run({"import", "-window", window, shot.string()});
    return meanLightness(shot);
  }

  std::optional<DesktopSandbox> sandbox_;
  fs::path root_;
  bool ready_ = false;
};

TEST_F(AppearanceEndToEnd, TheLauncherFollowsTheDesktopWhileShown) {
  if (!ready_) GTEST_SKIP() << "Xvfb or the session bus cannot start here; the end-to-end test needs them";
  fs::create_directories(kShots);
  const fs::path portalLog = root_ / "portal.log";
  Child portal({QUORVEL_FAKE_SERVICES, "portal"}, sandbox_->environment(), portalLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(portalLog, "ready"); })) << readFile(portalLog);

  const fs::path log = root_ / "quorvel.log";
  Child app({kProgram.string(), "--data-dir", (root_ / "data").string(), "--test-hotkey"}, sandbox_->environment(),
            log);
  ASSERT_TRUE(waitFor([&] { return fileHas(log, "hotkey registered"); })) << readFile(log);
  run({"xdotool", "key", "ctrl+alt+super+y"});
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
