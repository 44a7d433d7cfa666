/*
 * Checks the first-run model from construction to finish against a scripted engine and a fake
 * login item. The model asks its questions while it is constructed, so replies and login item
 * state must be set before make(). finish() applies a changed login item first, then saves the
 * settings and calls back; a login item failure stops it before the save. A wanted Alfred import
 * is left on the work queue, where it stays until the test runs that queue.
 */
#include "quorvel_app/settings/onboarding_model.hpp"

#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"
#include "support/settings_fixture.hpp"

namespace quorvel_app::settings {
namespace {

using nlohmann::json;

class OnboardingTest : public testing_support::SettingsFixture {
 protected:
  // The log is shared by the whole process, so the destructor takes the sink out again; otherwise
  // later tests would write into this one's.
  OnboardingTest() { AppLog::shared().setSink(sink); }
  ~OnboardingTest() override { AppLog::shared().setSink(nullptr); }

  std::unique_ptr<OnboardingModel> make() {
    return std::make_unique<OnboardingModel>(
        engine, store, loginItem, HotkeySpec{49, 0x100}, [this] { ++finished; },
        Background::over(work, main, WorkPriority::utility));
  }
  // Needs at least one earlier settings.set call, because back() on an empty list is undefined.
  json lastSaved() { return fake.callsOf("settings.set").back().paramsJson().at("settings"); }

  std::shared_ptr<quorvel_app::testing::RecordingLogSink> sink =
      std::make_shared<quorvel_app::testing::RecordingLogSink>();
  int finished = 0;
};

TEST_F(OnboardingTest, AsksForConflictsAndAlfredAndReadsTheLoginItem) {
  fake.replyData("hotkey.conflicts",
                 {{"conflicts", {{{"owner", "Spotlight"}, {"detail", "x"}}, {{"owner", "Alfred"}, {"detail", "y"}}}}});
  fake.replyData("alfred.detect", {{"found", true}, {"habits", 3}, {"hotkey", nullptr}});
  loginItem->current = LoginItemStatus::enabled;
  auto model = make();
  EXPECT_EQ(model->conflicts(), (std::vector<std::string>{"Spotlight", "Alfred"}));
  EXPECT_TRUE(model->alfredFound());
  EXPECT_TRUE(model->importAlfred());
  EXPECT_TRUE(model->launchAtLogin());
  // The hotkey asked about is the one given to the constructor: 0x100 goes out as 256.
  EXPECT_EQ(fake.callsOf("hotkey.conflicts").at(0).paramsJson(),
            (json{{"hotkey", {{"key_code", 49}, {"modifiers", 256}}}}));
  EXPECT_NE(model->conflictText().find("Spotlight 和 Alfred 当前也使用 Super+Space。"), std::string::npos);
}

TEST_F(OnboardingTest, FailedQuestionsCountAsNothing) {
  fake.replyError("hotkey.conflicts", "internal", "x");
  fake.replyError("alfred.detect", "io", "y");
  // Waiting for approval counts as off here, so the toggle starts false.
  loginItem->current = LoginItemStatus::requiresApproval;
  auto model = make();
  EXPECT_TRUE(model->conflicts().empty());
  EXPECT_EQ(model->conflictText(), "");
  EXPECT_FALSE(model->alfredFound());
  EXPECT_FALSE(model->importAlfred());
  EXPECT_FALSE(model->launchAtLogin());
}

TEST_F(OnboardingTest, PagesAndTheHotkeyTest) {
  auto model = make();
  EXPECT_EQ(model->page(), OnboardingPage::hotkey);
  model->setPage(OnboardingPage::options);
  model->setLaunchAtLogin(true);
  model->setPage(OnboardingPage::hotkey);
  EXPECT_TRUE(model->launchAtLogin());  // toggles survive page changes
  model->markHotkeyTested();
  model->markHotkeyTested();
  EXPECT_TRUE(model->hotkeyTested());
}

TEST_F(OnboardingTest, FinishLeavesAnUnchangedLoginItemAlone) {
  auto model = make();
  model->finish();
  // The toggle still equals the status read at the start, so the system is not asked to change
  // anything.
  EXPECT_EQ(loginItem->setCalls, 0);
  EXPECT_EQ(lastSaved()["onboarding_done"], true);
  EXPECT_EQ(lastSaved()["launch_at_login"], false);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(work->pending(), 0u);  // no Alfred, no import
}

TEST_F(OnboardingTest, FinishStoresTheLoginItemStatusInForce) {
  // Enabling succeeds but leaves the item waiting for approval. The saved value comes from the
  // status afterwards, not from the toggle, hence false.
  loginItem->statusAfterEnable = LoginItemStatus::requiresApproval;
  auto model = make();
  model->setLaunchAtLogin(true);
  model->finish();
  EXPECT_EQ(loginItem->setCalls, 1);
  EXPECT_EQ(lastSaved()["launch_at_login"], false);
}

TEST_F(OnboardingTest, ALoginItemFailureIsLoggedShownAndTheNextFinishCompletes) {
  loginItem->failWith = "operation not permitted";
  auto model = make();
  model->setLaunchAtLogin(true);
  model->finish();
  EXPECT_TRUE(sink->contains(LogLevel::warn, "login item change failed: operation not permitted"));
  EXPECT_EQ(model->loginError(), std::optional<std::string>("operation not permitted"));
  // The failure puts the toggle back to the real status. The second finish() therefore finds
  // nothing to change, skips the login item (setCalls stays 1) and gets through to the save.
  EXPECT_FALSE(model->launchAtLogin());
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(fake.callsOf("settings.set").empty());
  model->finish();
  EXPECT_EQ(loginItem->setCalls, 1);
  EXPECT_EQ(lastSaved()["onboarding_done"], true);
  EXPECT_EQ(lastSaved()["launch_at_login"], false);
  EXPECT_EQ(finished, 1);
}

TEST_F(OnboardingTest, AlfredImportRunsDetachedOnlyWhenFoundAndWanted) {
  fake.replyData("alfred.detect", {{"found", true}, {"habits", 3}});
  fake.replyError("alfred.import_habits", "io", "无法读取 Alfred 的学习数据，它可能已损坏");
  // The import toggle is not touched: finding Alfred turns it on by default.
  auto model = make();
  model->finish();
  EXPECT_EQ(finished, 1);  // the launcher does not wait for the import
  EXPECT_TRUE(fake.callsOf("alfred.import_habits").empty());
  EXPECT_EQ(work->priorities().back(), WorkPriority::utility);
  work->runAll();
  EXPECT_EQ(fake.callsOf("alfred.import_habits").size(), 1u);
  EXPECT_TRUE(sink->contains(LogLevel::warn, "alfred import failed: io"));

  // Alfred is still found for this second model, so only the toggle keeps the import off the
  // queue.
  auto declined = make();
  declined->setImportAlfred(false);
  declined->finish();
  EXPECT_EQ(work->pending(), 0u);
}

TEST_F(OnboardingTest, AFailedSaveStillHandsBack) {
  refuseSettings("读写文件失败");
  auto model = make();
  model->finish();
  EXPECT_EQ(finished, 1);
  // The refused save leaves the cached settings as they were, but the callback has run, so the
  // user is not held in onboarding.
  EXPECT_FALSE(store->settings().onboardingDone);
  ASSERT_TRUE(store->lastError());
}

}  // namespace
}  // namespace quorvel_app::settings
