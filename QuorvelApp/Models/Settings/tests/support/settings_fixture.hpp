#pragma once
// A scripted engine, hand-run queues, a fake clock and a fake login item for the settings models.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app::settings::testing_support {

class FakeLoginItem : public LoginItem {
 public:
  LoginItemStatus status() const override { return current; }
  std::expected<void, std::string> setEnabled(bool enabled) override {
    ++setCalls;
    if (failWith) return std::unexpected(*failWith);
    current = enabled ? statusAfterEnable : LoginItemStatus::notRegistered;
    return {};
  }
  LoginItemStatus current = LoginItemStatus::notRegistered;
  LoginItemStatus statusAfterEnable = LoginItemStatus::enabled;
  std::optional<std::string> failWith;
  int setCalls = 0;
};

// The settings the engine stores by default.
nlohmann::json defaultSettingsJson();

class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture();

  Background background() { return Background::over(work, main); }
  void drain() {
    work->runAll();
    main->runAll();
  }
  // "settings.set" answers what it was sent, as the engine does for valid settings.
  void echoSettings();
  void refuseSettings(const std::string& message);

  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> main;
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> work;
  std::shared_ptr<const Engine> engine;
  std::shared_ptr<SettingsStore> store;
  std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
  std::vector<std::string> toasts;
};

}  // namespace quorvel_app::settings::testing_support
