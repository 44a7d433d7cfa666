/*
 * Supplies canned engine replies and the wired-up model that the account tests drive. A call from
 * the model waits in the work queue and its answer in the main queue, so a test can stop between
 * the two or use drain() to run both out. The JSON builders give a consistent default for a page,
 * and tests override single keys.
 */
#pragma once
// A model over the scripted engine with hand-driven queues, a fake clock and an in-memory clipboard.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/account/account_model.hpp"
#include "quorvel_app/account/testing/fake_clipboard.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::account::testing {

using nlohmann::json;

// The flags follow from the page: "login" is signed out with an empty email, "setup" is signed in
// without a key envelope, "unlock" has the envelope but stays locked, and "overview" has
// everything on.
inline json stateJson(const std::string& page, json overrides = json::object()) {
  json s = {{"available", true},
            {"page", page},
            {"choose_restore", false},
            {"logged_in", page != "login"},
            {"email", page == "login" ? "" : "a@example.com"},
            {"unlocked", page == "overview"},
            {"has_key_envelope", page == "unlock" || page == "overview"},
            {"sync_enabled", page == "overview"},
            {"bound", page == "overview"},
            {"entry", {{"text", "已登录"}, {"tone", "neutral"}, {"email", "a@example.com"}}},
            {"local_commands", 3},
            {"default_device_name", "我的电脑"}};
  // Replaces whole top-level keys without merging nested objects, so overriding "entry" must give
  // all its fields.
  if (overrides.is_object()) s.update(overrides);
  return s;
}

inline json statusJson(const std::string& text = "已同步 · 刚刚") {
  return {{"enabled", true},  {"running", false}, {"ok", true},        {"paused", false},
          {"error", nullptr}, {"text", text},     {"tone", "success"}, {"last_sync_ms", 1}};
}

inline json overviewJson(const std::string& email = "a@example.com", int count = 3) {
  return {{"email", email}, {"status", statusJson()}, {"command_count", count}};
}

class AccountFixture : public ::testing::Test {
 protected:
  // The order matters: the engine is opened on the main queue, and the context needs both.
  AccountFixture() {
    mainQueue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    engine = fake.open(mainQueue);
    clipboard = std::make_shared<FakeClipboard>();
    auto context = AccountModelContext::standard(engine, work, *mainQueue, clock, clipboard);
    model = AccountModel::create(std::move(context));
  }

  // Runs background work and main-thread replies until nothing is left.
  void drain() {
    // Adding, unlike ||, runs both queues in every round; the loop ends once a round runs nothing,
    // as an answer may start new calls.
    while (work.runAll() + mainQueue->runAll() > 0) {
    }
  }
  std::size_t callCount(const std::string& method) const { return fake.callsOf(method).size(); }
  // Needs at least one recorded call of that method, since it takes the last.
  json lastParams(const std::string& method) const { return fake.callsOf(method).back().paramsJson(); }
  // Hands the state straight to the model, with no engine call recorded.
  void applyState(const std::string& page, json overrides = json::object()) {
    model->apply(AccountState::fromJson(stateJson(page, std::move(overrides))));
  }
  // The marker tells a missing notice from one with an empty title.
  std::string noticeTitle() const { return model->info() ? model->info()->title : std::string("<none>"); }

  // Members are destroyed in reverse order, so the model is released before the engine, clock and
  // queues it was built on.
  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue;
  quorvel_app::testing::ManualWorkQueue work;
  quorvel_app::testing::FakeClock clock;
  std::shared_ptr<FakeClipboard> clipboard;
  std::shared_ptr<Engine> engine;
  std::shared_ptr<AccountModel> model;
};

}  // namespace quorvel_app::account::testing
