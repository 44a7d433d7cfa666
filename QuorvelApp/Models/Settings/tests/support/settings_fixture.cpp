/*
 * Builds the shared test setup and scripts settings.set to accept or refuse; whichever script was
 * set last is in force.
 */
#include "support/settings_fixture.hpp"

namespace quorvel_app::settings::testing_support {

nlohmann::json defaultSettingsJson() {
  Settings s;
  s.terminalApp = "com.apple.Terminal";
  return s.toJson();
}

// The engine needs the main queue, which the class declares earlier and so builds first. The
// settings.get reply must precede create(), which would otherwise have no settings to load.
SettingsFixture::SettingsFixture()
    : main(std::make_shared<quorvel_app::testing::ManualMainQueue>()),
      work(std::make_shared<quorvel_app::testing::ManualWorkQueue>()),
      engine(fake.open(main)) {
  fake.replyData("settings.get", defaultSettingsJson());
  store = SettingsStore::create(engine);
  echoSettings();
}

void SettingsFixture::echoSettings() {
  fake.setHandler("settings.set", [](const std::string& params) -> std::optional<std::string> {
    const auto sent = nlohmann::json::parse(params);
    return nlohmann::json{{"ok", true}, {"data", sent.at("settings")}}.dump();
  });
}

void SettingsFixture::refuseSettings(const std::string& message) {
  fake.replyError("settings.set", "invalid_argument", message);
}

}  // namespace quorvel_app::settings::testing_support
