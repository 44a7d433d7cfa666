/*
 * Hosts an AccountView directly in a plain widget, without router or registry, for tests of its
 * pages and controls. showState() scripts an account.state reply built by stateJson(), refreshes
 * the model and settles; click() and type() then act on widgets found by object name and settle
 * again. Work runs only when settle() pumps the queues, so a test sees the view in a steady state
 * after each helper.
 */
#pragma once
// An account view over the scripted engine, with hand-driven queues; screenshots go under the build directory.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include "quorvel_app/kit/confirmation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/account/testing/fake_clipboard.hpp"
#include "quorvel_app/account_views/account_window.hpp"
#include "quorvel_app/screenshot_testing/screenshot.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::account_views::testing {

using nlohmann::json;

// Derives a consistent account from the page name: "login" is logged out with an empty email,
// "setup" is logged in without a key envelope, and "overview" has the envelope and is unlocked,
// bound and syncing. Any other page is logged in with an envelope but still locked. The entry does
// not follow the page.
inline json stateJson(const std::string& page, json overrides = json::object()) {
  json s = {{"available", true},
            {"page", page},
            {"choose_restore", false},
            {"logged_in", page != "login"},
            {"email", page == "login" ? "" : "li.lei@example.com"},
            {"unlocked", page == "overview"},
            {"has_key_envelope", page != "login" && page != "setup"},
            {"sync_enabled", page == "overview"},
            {"bound", page == "overview"},
            {"entry", {{"text", "已登录 · 未开通同步"}, {"tone", "neutral"}, {"email", "li.lei@example.com"}}},
            {"local_commands", 12},
            {"default_device_name", "李雷的 MacBook"}};
  // The merge is shallow: overriding "entry" replaces the whole object, so give its text, tone and
  // email together. Anything but an object is skipped, as update() would throw on it.
  if (overrides.is_object()) s.update(overrides);
  return s;
}

class AccountViewFixture : public ::testing::Test {
 protected:
  AccountViewFixture() {
    mainQueue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    engine = fake.open(mainQueue);
    clipboard = std::make_shared<account::testing::FakeClipboard>();
    model = account::AccountModel::create(
        account::AccountModelContext::standard(engine, work, *mainQueue, clock, clipboard));
    window = std::make_unique<QWidget>();
    window->resize(760, 560);
    view = new AccountView(model, window.get());
    // The window has no layout, so the view needs its size set separately.
    view->resize(760, 560);
    window->show();
  }

  void settle() {
    for (int round = 0; round < 20; ++round) {
      const auto ran = work.runAll() + mainQueue->runAll();
      QApplication::processEvents();
      if (ran == 0 && round > 1) break;
    }
    // Runs after the queues have drained, so the widgets reflect the model's final state.
    view->refreshNow();
  }
  void showState(const std::string& page, json overrides = json::object()) {
    fake.replyData("account.state", stateJson(page, std::move(overrides)));
    model->refresh();
    settle();
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    return view->findChild<T*>(name);
  }
  // Asks whether the widget would show if the view did, so a hidden parent in between counts as
  // hidden. A missing widget is also false, so a misspelled name passes a negative check.
  bool shown(const QString& name) const {
    auto* widget = find(name);
    return widget && widget->isVisibleTo(view);
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on. The enabled check
  // matters because click() on a disabled button silently does nothing.
  void click(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    settle();
  }
  void type(const QString& name, const QString& text) {
    auto* field = find<QLineEdit>(name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    field->setText(text);
    // setText() emits textChanged but not textEdited, which Qt reserves for user edits, so it is
    // sent by hand.
    Q_EMIT field->textEdited(text);
    settle();
  }
  std::string screenshot(const std::string& name) {
    settle();
    return screenshot_testing::saveScreenshot(*window, "account/" + name).string();
  }

  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue;
  quorvel_app::testing::ManualWorkQueue work;
  quorvel_app::testing::FakeClock clock;
  std::shared_ptr<account::testing::FakeClipboard> clipboard;
  std::shared_ptr<Engine> engine;
  std::shared_ptr<account::AccountModel> model;
  // Declared after the model, engine and queues, so it is destroyed before them.
  std::unique_ptr<QWidget> window;
  AccountView* view = nullptr;
};

}  // namespace quorvel_app::account_views::testing
