// The real program under Xvfb with a fake desktop portal on a private session bus: with the launcher, the command
// manager (in selection mode) and the settings open, the desktop turns dark and then light again. After each change
// every window's parts take the colours of the new look, as the kit's theme gives them: the settings' background,
// the manager's selection bar and sidebar symbols, the launcher's panel and the actions menu it opens. The widgets
// are found by their identifiers over AT-SPI; screenshots of each window in each look go under the build folder.
// Skipped, with a message, only when Xvfb or the buses cannot start.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "quorvel_app/desktop_testing/accessibility_reader.hpp"
#include "quorvel_app/desktop_testing/child_process.hpp"
#include "quorvel_app/desktop_testing/files.hpp"
#include "quorvel_app/desktop_testing/library.hpp"
#include "quorvel_app/desktop_testing/program_end_to_end_test.hpp"
#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/desktop_testing/wait_for.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace quorvel_app::desktop_testing;
using quorvel_app::kit::Appearance;
using quorvel_app::kit::ColorName;
using quorvel_app::kit::Theme;

// How far two colours are apart: the sum of the channels' differences.
int apart(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Whether some pixel of `area` (screen coordinates) in `picture` is within `tolerance` of `color`.
bool shows(const QImage& picture, const ScreenRect& area, const QColor& color, int tolerance) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x) {
      if (picture.valid(x, y) && apart(picture.pixelColor(x, y), color) <= tolerance) return true;
    }
  }
  return false;
}

double meanLightness(const QImage& picture) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) sum += picture.pixelColor(x, y).lightnessF();
  }
  return picture.isNull() ? -1 : sum / (static_cast<double>(picture.width()) * picture.height());
}

class LookEndToEnd : public ProgramEndToEndTest {
 protected:
  LookEndToEnd() : ProgramEndToEndTest("look", Accessibility::widgetsWhenAvailable) {}
  void TearDown() override {
    app_.reset();
    portal_.reset();
    ProgramEndToEndTest::TearDown();
  }

  fs::path log() const { return root() / "quorvel.log"; }
  void setColorScheme(int scheme) const {
    tools().run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop", "/control",
                 "dev.quorvel.FakeControl.Set", "string:" + std::to_string(scheme)});
  }
  // The whole screen with `window` raised above the others, saved as `name`.
  QImage shootRaised(const std::string& window, const std::string& name) const {
    tools().xdotool({"windowraise", window});
    const fs::path shot = tools().screenshot(fs::path("look") / (name + ".png"));
    return QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_ARGB32);
  }
  // The square at the leading edge of a sidebar entry, where its symbol sits (s2 in from the edge).
  std::optional<ScreenRect> symbolOf(const std::string& entry) const {
    const auto found = widgets().showing(entry);
    if (!found) return std::nullopt;
    return ScreenRect{found->extents.x + 8, found->extents.y, found->extents.height, found->extents.height};
  }

  std::optional<Child> portal_;
  std::optional<Child> app_;
};

TEST_F(LookEndToEnd, EveryOpenWindowTakesTheColoursOfTheNewLook) {
  if (!accessible()) QUORVEL_SKIP_OR_FAIL_IN_CI("the buses cannot start here; the end-to-end test needs them");
  ASSERT_TRUE(readsWidgets()) << kReaderNotConnected;
  const fs::path portalLog = root() / "portal.log";
  portal_.emplace(std::vector<std::string>{QUORVEL_FAKE_SERVICES, "portal"}, environment(), portalLog);
  ASSERT_TRUE(waitFor([&] { return fileHas(portalLog, "ready"); })) << readFile(portalLog);
  const auto seeded = seedFolderCommand(dataDir(), "qvdocs", "项目文档", root() / "docs");
  ASSERT_TRUE(seeded) << seeded.error();
  startAndShowTheLauncher(app_, log());
  if (HasFatalFailure()) return;

  // The manager from the launcher (⌃L), in selection mode; then the settings through the app's URL.
  tools().xdotool({"key", "ctrl+l"});
  const std::string manager = tools().waitForWindow("命令管理器");
  ASSERT_FALSE(manager.empty()) << readFile(log());
  ASSERT_TRUE(widgets().click("manager.select.toggle")) << readFile(log());
  const auto bar = widgets().showing("manager.select.bar");
  ASSERT_TRUE(bar) << readFile(log());
  Child second = start({"quorvel-dev://settings"}, root() / "second.log");
  EXPECT_EQ(second.wait(20s), std::optional(0)) << readFile(root() / "second.log");
  const std::string settings = tools().waitForWindow("设置");
  ASSERT_FALSE(settings.empty()) << readFile(log());
  const auto about = widgets().showing("settings.nav.about");
  ASSERT_TRUE(about) << readFile(log());
  const auto all = symbolOf("manager.nav.all");
  const auto disabled = symbolOf("manager.nav.disabled");
  ASSERT_TRUE(all && disabled);

  const Theme& theme = Theme::shared();
  for (const auto& [scheme, look] : {std::pair{1, Appearance::dark}, std::pair{2, Appearance::light}}) {
    const std::string name = look == Appearance::dark ? "dark" : "light";
    setColorScheme(scheme);
    auto near = [](const QColor& a, const QColor& b) { return apart(a, b) <= 6; };

    // The settings' background below the sidebar's last entry.
    QImage picture;
    const int belowX = about->extents.x + 4;
    const int belowY = about->extents.y + about->extents.height + 24;
    EXPECT_TRUE(waitFor([&] {
      picture = shootRaised(settings, "settings-" + name);
      return near(picture.pixelColor(belowX, belowY), theme.color(ColorName::bg, look));
    })) << name
        << ": settings " << picture.pixelColor(belowX, belowY).name().toStdString();

    // The manager's selection bar in surface2; the chosen entry's symbol in accent, the other's in text.
    EXPECT_TRUE(waitFor([&] {
      picture = shootRaised(manager, "manager-" + name);
      return near(picture.pixelColor(bar->extents.x + 2, bar->extents.y + 2), theme.color(ColorName::surface2, look));
    })) << name
        << ": selection bar " << picture.pixelColor(bar->extents.x + 2, bar->extents.y + 2).name().toStdString();
    EXPECT_TRUE(shows(picture, *all, theme.color(ColorName::accent, look), 12)) << name << ": 全部命令's symbol";
    EXPECT_TRUE(shows(picture, *disabled, theme.color(ColorName::text, look), 12)) << name << ": 已停用's symbol";

    // The launcher's panel (its appearance is "system": the desktop's look) and its actions menu (⌃K).
    tools().xdotool({"key", "ctrl+alt+super+y"});
    std::string panel;
    ASSERT_TRUE(waitFor([&] {
      for (const auto& window : tools().visibleWindows(app_->pid())) {
        if (window != manager && window != settings) panel = window;
      }
      return !panel.empty();
    })) << readFile(log());
    // The field may still hold the last round's text.
    tools().xdotool({"key", "ctrl+a", "BackSpace"});
    tools().xdotool({"type", "--delay", "40", "qvdocs"});
    EXPECT_TRUE(waitFor([&] {
      const fs::path shot = tools().screenshot(fs::path("look") / ("launcher-" + name + ".png"), panel);
      picture = QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_ARGB32);
      // Taller than the search area alone once the command's row shows.
      return picture.height() > 56 &&
             near(picture.pixelColor(picture.width() / 2, 2), theme.color(ColorName::surface, look));
    })) << name
        << ": panel " << picture.pixelColor(picture.width() / 2, 2).name().toStdString();
    tools().xdotool({"key", "ctrl+k"});
    std::string menu;
    ASSERT_TRUE(waitFor([&] {
      for (const auto& window : tools().visibleWindows(app_->pid())) {
        if (window != manager && window != settings && window != panel) menu = window;
      }
      return !menu.empty();
    })) << name
        << ": no actions menu\n"
        << readFile(log());
    double lightness = -1;
    EXPECT_TRUE(waitFor([&] {
      const fs::path shot = tools().screenshot(fs::path("look") / ("launcher-actions-" + name + ".png"), menu);
      lightness = meanLightness(QImage(QString::fromStdString(shot.string())));
      return look == Appearance::dark ? lightness >= 0 && lightness < 0.5 : lightness > 0.5;
    })) << name
        << ": actions menu lightness " << lightness;
    tools().xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] {
      const auto windows = tools().visibleWindows(app_->pid());
      return std::find(windows.begin(), windows.end(), menu) == windows.end();
    }));
    // The hot key again hides the panel, wherever the keyboard is.
    tools().xdotool({"key", "ctrl+alt+super+y"});
    EXPECT_TRUE(waitFor([&] {
      const auto windows = tools().visibleWindows(app_->pid());
      return std::find(windows.begin(), windows.end(), panel) == windows.end();
    })) << name
        << ": the panel stays";
  }

  ASSERT_EQ(::kill(app_->pid(), SIGTERM), 0);
  EXPECT_EQ(app_->wait(20s), std::optional(0)) << readFile(log());
}

}  // namespace
