/*
 * Builds a complete launcher for each test and drives it through the same widget events a user
 * causes. SetUp gives the engine its replies, opens it, and joins router, surface and controller;
 * a key sent to a widget then runs through the controller to the engine and back into the list.
 * Tests steer the outcome by changing the engine's replies, the settings or the running
 * applications, which they share with the controller. Delivery is synchronous, so results can be
 * checked right after the key.
 */
#pragma once
// The real launcher widgets under the controller, over the fake engine, a fake clock and fake ports: the fixture of
// the panel's widget tests, with helpers that send keys and save screenshots.
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher/testing/fake_ports.hpp"
#include "quorvel_app/launcher_views/qt_launcher_surface.hpp"
#include "quorvel_app/launcher_views/qt_ports.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"

namespace quorvel_app::launcher_views {

inline nlohmann::json item(const std::string& key, const std::string& kind, const std::string& title,
                           const std::string& subtitle, nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json j{{"key", key},           {"kind", kind},          {"title", title},
                   {"subtitle", subtitle}, {"accepts_args", false}, {"score", 0}};
  // Runs after the defaults are set, so an extra such as accepts_args replaces the default instead
  // of being added beside it.
  for (auto& [k, v] : extra.items()) j[k] = v;
  return j;
}

// Tests rely on this order: row 0 is what Return launches, and row 2 is the one that takes
// arguments. Moving or adding rows also changes the expected panel heights.
inline const nlohmann::json kResults = nlohmann::json::array({
    item("app:com.apple.Safari", "app", "Safari 浏览器", "/Applications/Safari.app", {{"alias", "sf"}}),
    item("cmd:3", "command", "打开项目文件夹", "~/Projects/quorvel", {{"command_type", "path"}, {"alias", "proj"}}),
    item("cmd:4", "command", "搜索 <b>网页</b>", "https://www.example.com/?q={query}",
         {{"command_type", "web_search"}, {"accepts_args", true}}),
    item("sys:lock", "system", "锁定屏幕", "系统", {{"dangerous", true}}),
    item("create:", "create", "新建命令“sa”", "把输入保存为命令"),
});

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setSearchReply(kResults.dump());
    engine.replyData("launch", nlohmann::json::object());
    handle = engine.open(mainQueue);
    router = std::make_shared<WindowRouter>(handle, *mainQueue);
    router->setFactory(factory);
    surface = std::make_shared<QtLauncherSurface>(clock);
    launcher::LauncherDeps deps;
    deps.engine = handle;
    deps.settings = settings;
    deps.surface = surface;
    deps.screens = std::make_shared<QtScreens>();
    deps.pasteSource = std::make_shared<launcher::testing::FakePasteboard>();
    deps.clipboard = std::make_shared<launcher::testing::FakePasteboard>();
    deps.alerts = std::make_shared<launcher::testing::FakeAlerts>();
    deps.sounds = std::make_shared<launcher::testing::FakeSounds>();
    deps.running = running;
    deps.mainQueue = mainQueue;
    deps.workQueue = std::make_shared<launcher::testing::InlineWorkQueue>();
    // The clock and the logs are passed as plain pointers to fixture members. They are declared
    // before the controller and so are destroyed after it.
    deps.timers = &clock;
    deps.clock = &clock;
    deps.perfLog = &perf;
    deps.log = &log;
    deps.metrics = [] { return launcherMetrics(); };
    controller = launcher::LauncherController::create(std::move(deps));
    // The router is in place before warmUp and before any key that opens a window.
    controller->setRouter(router);
    controller->warmUp();
  }
  // Hides the panel while all the members it works with still exist.
  void TearDown() override { controller->hide(false); }

  void key(QWidget* target, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    // sendEvent delivers directly to the target, whether or not it has the focus or its window is
    // active. The release follows even if the press has hidden the target.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, k, mods, text);
    QApplication::sendEvent(target, &release);
  }
  void typeText(const QString& text) {
    // Key code 0 matches no shortcut, so only the text counts. Each character is a separate press,
    // and "sa" therefore searches for "s" and then "sa".
    for (QChar c : text) key(surface->searchField(), 0, Qt::NoModifier, QString(c));
  }
  void screenshot(const std::string& name) {
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_FALSE(screenshot_testing::saveScreenshot(*surface->panel(), name).empty()) << name;
  }

  quorvel_app::testing::FakeEngine engine;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue =
      std::make_shared<quorvel_app::testing::ManualMainQueue>();
  quorvel_app::testing::FakeClock clock;
  // Takes a reference to the clock, which therefore has to be declared above it.
  PerfLog perf{clock};
  AppLog log;
  std::shared_ptr<Engine> handle;
  std::shared_ptr<quorvel_app::testing::FakeWindowFactory> factory =
      std::make_shared<quorvel_app::testing::FakeWindowFactory>();
  std::shared_ptr<WindowRouter> router;
  std::shared_ptr<launcher::testing::FakeSettings> settings = std::make_shared<launcher::testing::FakeSettings>();
  std::shared_ptr<launcher::testing::FakeRunning> running = std::make_shared<launcher::testing::FakeRunning>();
  std::shared_ptr<QtLauncherSurface> surface;
  std::shared_ptr<launcher::LauncherController> controller;
};

}  // namespace quorvel_app::launcher_views
