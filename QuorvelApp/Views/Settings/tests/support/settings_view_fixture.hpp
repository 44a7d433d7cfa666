/*
 * Gives each test a settings window whose engine replies are scripted and whose queued work moves
 * when the test drives it. The fixture's constructor scripts the replies, then fills one shared
 * context with the store, queues, clock and update checker. open() builds a view from that context
 * and settles it; after an action that queues more work, a test calls settle() again before
 * checking the widgets.
 */
#pragma once
// The settings windows over the scripted engine, with hand-driven queues and clock: the default answers of every
// call the panes make, and the settled view of the settings window.

// The scripted engine comes first: Qt's `emit` keyword would otherwise rewrite its emit().
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_login_item.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/update_checker.hpp"
#include "quorvel_app/settings_views/settings_view.hpp"

namespace quorvel_app::settings_views {

using nlohmann::json;

inline json defaultSettings() {
  Settings s;
  s.terminalApp = "com.apple.Terminal";
  s.lastUpdateCheckMs = 1'766'800'000'000;
  s.autoCheckUpdates = true;
  return s.toJson();
}

class SettingsWindowsTest : public ::testing::Test {
 protected:
  SettingsWindowsTest() {
    fake.replyData("settings.get", defaultSettings());
    // Echoes the submitted settings back as the saved ones, so a save succeeds with whatever the
    // pane sent; params without a "settings" key make at() throw.
    fake.setHandler("settings.set", [](const std::string& params) -> std::optional<std::string> {
      return json{{"ok", true}, {"data", json::parse(params).at("settings")}}.dump();
    });
    fake.replyData("hotkey.conflicts", {{"conflicts", {{{"owner", "Spotlight"}, {"detail", "d"}}}}});
    // One root exists and is built in, the other is missing and not built in, so both cases have a
    // row.
    fake.replyData("catalog.status",
                   {{"apps", 12},
                    {"roots",
                     {{{"path", "/usr/share/applications"}, {"exists", true}, {"builtin", true}, {"enabled", true}},
                      {{"path", "/opt/apps"}, {"exists", false}, {"builtin", false}, {"enabled", true}}}},
                    {"last_scan_ms", 1},
                    {"scanning", false}});
    fake.replyData("items.hidden", {{"items", json::array()}});
    fake.replyData("system.items",
                   {{"items",
                     {{{"id", "sys.settings"}, {"title", "系统设置"}, {"dangerous", false}, {"enabled", true}},
                      {{"id", "sys.shutdown"}, {"title", "关机"}, {"dangerous", true}, {"enabled", false}},
                      {{"id", "quorvel.manager"}, {"title", "命令管理器"}, {"dangerous", false}, {"enabled", true}}}}});
    fake.replyData("alfred.detect", {{"found", true}, {"habits", 12}, {"hotkey", nullptr}});
    context->engine = engine;
    context->settings = settings::SettingsStore::create(engine);
    context->dataDir = "/home/user/.local/share/Quorvel-Dev";
    context->loginItem = std::make_shared<testing::FakeLoginItem>();
    context->workQueue = work;
    context->mainQueue = main;
    context->timers = clock;
    settings::UpdateCheckerHooks hooks = settings::queueHooks(work, main, clock, *clock);
    context->updateChecker = settings::UpdateChecker::create(settings::updateCalling(engine), hooks);
  }
  // The confirm answer is held outside the fixture, so it is cleared here to keep one test's
  // answer from reaching the next.
  ~SettingsWindowsTest() override { kit::setConfirmAnswer(std::nullopt); }

  // Work can post to the main queue and callbacks there can start more work, so the two are
  // drained in turn; three rounds cover short chains, and a longer one needs another call.
  // Deferred deletes are sent explicitly because processEvents() can leave deleteLater() objects
  // alive.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      work->runAll();
      main->runAll();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  std::unique_ptr<SettingsView> open() {
    auto view = std::make_unique<SettingsView>(context);
    view->resize(720, 520);
    view->show();
    settle();
    return view;
  }
  template <class T>
  T* find(QWidget& root, const std::string& name) {
    return root.findChild<T*>(QString::fromStdString(name));
  }

  // Declaration order matters: engine is opened from fake and main, so both must be initialised
  // before it, and both are destroyed after it.
  testing::FakeEngine fake;
  std::shared_ptr<testing::ManualMainQueue> main = std::make_shared<testing::ManualMainQueue>();
  std::shared_ptr<testing::ManualWorkQueue> work = std::make_shared<testing::ManualWorkQueue>();
  std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
  std::shared_ptr<const Engine> engine = fake.open(main);
  std::shared_ptr<settings::WindowContext> context = std::make_shared<settings::WindowContext>();
};

}  // namespace quorvel_app::settings_views
