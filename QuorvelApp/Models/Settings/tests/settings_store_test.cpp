/*
 * Checks the store as a cache in front of the engine. create() fills it from settings.get; an edit
 * sends the full settings through settings.set, and the engine's answer, not the value sent,
 * becomes the new cache. A refused or unreadable answer leaves the cache alone and sets lastError,
 * which the next good save clears. Settings observers hear only of real differences, while
 * setSettings() changes the cache without calling the engine.
 */
#include "quorvel_app/settings/settings_store.hpp"

#include "support/settings_fixture.hpp"

namespace quorvel_app::settings {
namespace {

using nlohmann::json;

class SettingsStoreTest : public testing_support::SettingsFixture {
 protected:
  SettingsStoreTest() {
    // Connected after the fixture has created the store, so the first load is not counted.
    store->settingsChanged.connect([this] { ++settingsTold; });
    store->lastErrorChanged.connect([this] { ++errorTold; });
  }
  json lastSent() { return fake.callsOf("settings.set").back().paramsJson().at("settings"); }
  int settingsTold = 0;
  int errorTold = 0;
};

TEST_F(SettingsStoreTest, ASettingsGetFailureGivesNoStore) {
  fake.replyError("settings.get", "io", "读写文件失败");
  EXPECT_EQ(SettingsStore::create(engine), nullptr);
  // A successful reply with most fields absent cannot be decoded and gives no store either, so
  // callers have to handle null in both cases.
  fake.replyData("settings.get", json{{"version", 1}});
  EXPECT_EQ(SettingsStore::create(engine), nullptr);
}

TEST_F(SettingsStoreTest, ASaveOfTheSameValueTellsOnlyTheErrorObservers) {
  // False is already the stored value. The save is sent anyway and error observers are told,
  // though there was no error before; settings observers are not.
  store->setLaunchAtLogin(false);
  EXPECT_EQ(fake.callsOf("settings.set").size(), 1u);
  EXPECT_EQ(settingsTold, 0);
  EXPECT_EQ(errorTold, 1);
  store->setLaunchAtLogin(true);
  EXPECT_EQ(settingsTold, 1);
  EXPECT_TRUE(store->settings().launchAtLogin);
}

TEST_F(SettingsStoreTest, TheEnginesAnswerReplacesTheCache) {
  fake.setHandler("settings.set", [](const std::string&) -> std::optional<std::string> {
    auto stored = testing_support::defaultSettingsJson();
    stored["max_results"] = 12;
    return json{{"ok", true}, {"data", stored}}.dump();
  });
  // 30 is sent, 12 comes back and 12 is kept, so the engine has the last word on a value.
  store->update([](Settings& s) { s.maxResults = 30; });
  EXPECT_EQ(store->settings().maxResults, 12);
}

TEST_F(SettingsStoreTest, ARefusalKeepsTheCacheAndTheNextSaveClearsTheError) {
  refuseSettings("结果数量只能是 5、8、12、20、30 或 50");
  // The edit works on a copy: 7 is refused and the cache still reads 8.
  store->update([](Settings& s) { s.maxResults = 7; });
  EXPECT_EQ(store->settings().maxResults, 8);
  ASSERT_TRUE(store->lastError());
  EXPECT_EQ(store->lastError()->message, "结果数量只能是 5、8、12、20、30 或 50");
  refuseSettings("热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个");
  store->update([](Settings& s) { s.hotkey.modifiers = 0x200; });
  EXPECT_EQ(store->lastError()->message, "热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个");
  echoSettings();
  store->update([](Settings& s) { s.sounds = false; });
  EXPECT_FALSE(store->lastError());
}

TEST_F(SettingsStoreTest, AnUndecodableAnswerIsReportedAsSaveFailed) {
  // A version of the wrong type makes the answer unreadable. The store reports its own "internal"
  // error and does not assume that the change was saved.
  fake.replyData("settings.set", json{{"version", "x"}});
  store->setLaunchAtLogin(true);
  ASSERT_TRUE(store->lastError());
  EXPECT_EQ(store->lastError()->code, "internal");
  EXPECT_EQ(store->lastError()->message, "保存设置失败");
  EXPECT_FALSE(store->settings().launchAtLogin);
}

TEST_F(SettingsStoreTest, ListEditsFollowTheirRules) {
  store->setBuiltinRootEnabled("/Applications", false);
  // Turning a folder off twice leaves one entry in the disabled list.
  store->setBuiltinRootEnabled("/Applications", false);
  EXPECT_EQ(lastSent()["disabled_builtin_roots"], json({"/Applications"}));
  store->addScanRoot("/opt/apps");
  // Unlike the disabled list, this one accepts duplicates; the apps pane does its own check before
  // calling. One removal then takes out both entries.
  store->addScanRoot("/opt/apps");
  EXPECT_EQ(lastSent()["extra_scan_roots"], json({"/opt/apps", "/opt/apps"}));
  store->removeScanRoot("/opt/apps");
  EXPECT_EQ(lastSent()["extra_scan_roots"], json::array());
  store->removeScanRoot("/not/there");
  // Two disables, two adds and two removals make 6: an edit that changes nothing is sent too.
  EXPECT_EQ(fake.callsOf("settings.set").size(), 6u);  // still sent
  store->setBuiltinRootEnabled("/Applications", true);
  EXPECT_EQ(lastSent()["disabled_builtin_roots"], json::array());
}

TEST_F(SettingsStoreTest, SystemItemEditsTouchOnlyTheirOwnList) {
  // The second argument says whether the item is dangerous, the third whether to enable it.
  // Dangerous items are off unless listed as enabled, the others on unless listed as disabled.
  store->setSystemItemEnabled("sys.shutdown", true, true);
  EXPECT_EQ(lastSent()["enabled_dangerous_system_items"], json({"sys.shutdown"}));
  EXPECT_EQ(lastSent()["disabled_system_items"], json::array());
  store->setSystemItemEnabled("sys.lock", false, false);
  EXPECT_EQ(lastSent()["disabled_system_items"], json({"sys.lock"}));
  EXPECT_EQ(lastSent()["enabled_dangerous_system_items"], json({"sys.shutdown"}));
  store->setSystemItemEnabled("sys.shutdown", true, false);
  EXPECT_EQ(lastSent()["enabled_dangerous_system_items"], json::array());
}

TEST_F(SettingsStoreTest, OptionalKeysAppearOnceSet) {
  store->setAccountEntryHidden(true);
  // A setting without a choice is left out of the JSON, so it stays distinct from an explicit
  // false.
  EXPECT_FALSE(lastSent().contains("auto_check_updates"));
  EXPECT_EQ(lastSent()["account_entry_hidden"], true);
  store->setAutoCheckUpdates(true);
  EXPECT_EQ(lastSent()["auto_check_updates"], true);
  store->completeOnboarding(true);
  EXPECT_EQ(lastSent()["onboarding_done"], true);
  EXPECT_EQ(lastSent()["launch_at_login"], true);
  store->setRememberedOrigin(120.5, 300);
  EXPECT_EQ(lastSent()["remembered_origin"], (json{{"x", 120.5}, {"y", 300.0}}));
}

TEST_F(SettingsStoreTest, SetSettingsTellsOnlyOnADifference) {
  // A copy, so the change to sounds below does not touch the store until setSettings() is called.
  Settings same = store->settings();
  store->setSettings(same);
  EXPECT_EQ(settingsTold, 0);
  same.sounds = false;
  store->setSettings(same);
  EXPECT_EQ(settingsTold, 1);
  EXPECT_TRUE(fake.callsOf("settings.set").empty());
}

}  // namespace
}  // namespace quorvel_app::settings
