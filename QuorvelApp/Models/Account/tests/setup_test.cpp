/*
 * Drives the account model through first-time setup and recovery key handling against a scripted
 * engine, checking what was sent and what the model then shows. In setup the step goes from 0
 * (password) to 1 (key shown), 2 (groups typed back) and 3 (device name), then returns to 0. Calls
 * wait until a test pumps the queues, so a reply must be scripted before its call runs. Time moves
 * only when the fake clock is advanced.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

// Groups count from 1: positions 1, 3, 4 and 6 of this key are ABCD, JKMN, PQRS and XYZ2, which is
// what the walk-through test types back.
const json keyReply = {
    {"recovery_key", "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2"}, {"groups", {1, 3, 4, 6}}, {"groups_label", "第 1、3、4、6 组"}};
const json goodCheck = {{"strength_text", "较强"}, {"strength_tone", "success"}, {"problem", nullptr}};
// Same strength as goodCheck but with a problem set, so a strong password alone does not allow key
// creation.
const json mismatchCheck = {
    {"strength_text", "较强"}, {"strength_tone", "success"}, {"problem", "两次输入的加密密码不一样，请重新输入。"}};

class AccountSetup : public AccountFixture {
 protected:
  void typePasswords(const std::string& a, const std::string& b) {
    model->setupPassword.set(a);
    model->setupPasswordConfirm.set(b);
  }
  // Leaves the model on step 1 holding keyReply's key. The assertion is fatal, which is why this
  // returns void; it ends this helper only, not the calling test.
  void reachKeyStep() {
    fake.replyData("account.password.check", goodCheck);
    fake.replyData("account.setup.create_keys", keyReply);
    applyState("setup");
    typePasswords("correct horse", "correct horse");
    model->checkPassword(model->setupPassword(), model->setupPasswordConfirm());
    // Delivers the check's answer first, so strength is in place when createKeys() looks at it.
    drain();
    model->createKeys();
    drain();
    ASSERT_EQ(model->setupStep(), 1);
  }
};

TEST_F(AccountSetup, WalksThroughTheFourSteps) {
  reachKeyStep();
  // Exact comparison: the confirmation field stays out of the request. Once the keys exist, both
  // the typed password and its strength are dropped.
  EXPECT_EQ(lastParams("account.setup.create_keys"), (json{{"password", "correct horse"}}));
  EXPECT_TRUE(model->setupPassword().empty());
  EXPECT_FALSE(model->strength());
  ASSERT_TRUE(model->recovery());
  EXPECT_EQ(model->recovery()->recoveryKey.str(), "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2");
  EXPECT_EQ(model->recovery()->groups, (std::vector<std::int64_t>{1, 3, 4, 6}));

  // Going from 1 to 2 needs no engine call, so the test sets it directly; the other steps follow
  // engine answers.
  model->setupStep.set(2);
  // A refusal is a successful reply with ok false, not an engine error. The step and the typed
  // groups stay, so the user can correct them.
  fake.replyData("account.recovery.confirm", {{"ok", false}});
  for (std::size_t i = 0; i < 4; ++i) model->setTyped(i, "x");
  model->confirmRecovery();
  drain();
  EXPECT_EQ(noticeTitle(), "输入的内容与恢复密钥不一致，请对照后重新输入");
  EXPECT_EQ(model->setupStep(), 2);
  EXPECT_EQ(model->typed()[0].str(), "x");

  fake.replyData("account.recovery.confirm", {{"ok", true}});
  // Mixed case and a trailing space are deliberate: the model must pass the groups on as typed and
  // leave the comparing to the engine.
  const std::vector<std::string> groups = {"abcd", "jkmn ", "PQRS", "xyz2"};
  for (std::size_t i = 0; i < 4; ++i) model->setTyped(i, groups[i]);
  model->confirmRecovery();
  drain();
  EXPECT_EQ(lastParams("account.recovery.confirm"), (json{{"typed", {"abcd", "jkmn ", "PQRS", "xyz2"}}}));
  EXPECT_EQ(model->setupStep(), 3);
  // An accepted confirmation wipes the key and the typed groups from the model.
  EXPECT_FALSE(model->recovery());
  EXPECT_TRUE(model->typed()[1].empty());

  fake.replyData("account.setup.finish", stateJson("overview"));
  // Finishing lands on the overview page, which loads its own data, so this second reply is needed
  // too.
  fake.replyData("account.overview", overviewJson());
  model->deviceName.set(" 书房 ");
  model->finishSetup();
  // The loading flag is raised by the call itself, before any queue runs.
  EXPECT_TRUE(model->setupLoading());
  drain();
  EXPECT_EQ(lastParams("account.setup.finish"), (json{{"device_name", " 书房 "}}));
  EXPECT_EQ(model->page(), AccountPage::overview);
  EXPECT_EQ(model->setupStep(), 0);
  EXPECT_EQ(model->toast().message(), "已开通同步");
}

TEST_F(AccountSetup, StaleStrengthReplyIsDroppedAndMismatchedFieldsNeverCreateKeys) {
  applyState("setup");
  // The first check (fields equal) answers after the second (fields differ): the first answer is superseded.
  fake.replyData("account.password.check", goodCheck);
  typePasswords("correct horse", "correct horse");
  model->checkPassword(model->setupPassword(), model->setupPasswordConfirm());
  // Runs the first check while goodCheck is still the scripted reply. Its answer stays on the main
  // queue until the second check has been made, so it is outdated on delivery.
  work.runOne();
  fake.replyData("account.password.check", mismatchCheck);
  model->setupPasswordConfirm.set("correct horsE");
  model->checkPassword(model->setupPassword(), model->setupPasswordConfirm());
  work.runOne();
  mainQueue->runOne();  // the newer answer
  mainQueue->runOne();  // the older one, dropped
  ASSERT_TRUE(model->strength());
  // A problem here means mismatchCheck won; goodCheck would have left it null.
  EXPECT_TRUE(model->strength()->problem);
  EXPECT_FALSE(model->canCreateKeys());

  // Even a good-looking strength cannot vouch for fields that differ.
  model->strength.set(PasswordCheck::fromJson(goodCheck));
  EXPECT_FALSE(model->canCreateKeys());
  // createKeys() applies the rule itself, so calling it directly sends nothing either.
  model->createKeys();
  drain();
  EXPECT_EQ(callCount("account.setup.create_keys"), 0u);
  // The fields are compared as they stand now: making them equal is enough, with no further check
  // call.
  model->setupPasswordConfirm.set("correct horse");
  EXPECT_TRUE(model->canCreateKeys());
}

// An old strength must not outlive a failed check, and the failure raises no notice. The check
// uses its arguments, so the fields can stay unset here.
TEST_F(AccountSetup, FailedCheckClearsTheStrength) {
  model->strength.set(PasswordCheck::fromJson(goodCheck));
  fake.replyError("account.password.check", "internal", "x");
  model->checkPassword("a", "a");
  drain();
  EXPECT_FALSE(model->strength());
  EXPECT_FALSE(model->info());
}

TEST_F(AccountSetup, CopiedKeyIsSecretAndLeavesTheClipboardAfterSixtySeconds) {
  reachKeyStep();
  model->copyRecoveryKey();
  EXPECT_EQ(clipboard->text(), "ABCD-EFGH-JKMN-PQRS-TUVW-XYZ2");
  EXPECT_TRUE(clipboard->markedSecret());
  EXPECT_EQ(model->toast().message(), "已复制，请粘贴到安全的地方保存");
  // 59,000 ms leaves the key in place; 1,000 more reaches 60,000, and it goes at exactly that
  // moment.
  clock.advanceMs(59'000);
  EXPECT_TRUE(clipboard->text());
  clock.advanceMs(1'000);
  EXPECT_FALSE(clipboard->text());
}

TEST_F(AccountSetup, ClipboardIsClearedOnlyWhileItStillHoldsTheKey) {
  reachKeyStep();
  model->copyRecoveryKey();
  // Stands for a copy made elsewhere within the minute; the timer must leave that text alone.
  clipboard->putOther("something else");
  clock.advanceMs(60'000);
  EXPECT_EQ(clipboard->text(), "something else");

  model->copyRecoveryKey();
  fake.replyData("account.recovery.confirm", {{"ok", true}});
  model->confirmRecovery();
  drain();
  EXPECT_FALSE(clipboard->text());  // confirmation takes it off

  // The confirmation above dropped the key, so one is put back to have something to copy.
  model->recovery.set(RecoveryKey::fromJson(keyReply));
  model->copyRecoveryKey();
  model->windowClosed();
  EXPECT_FALSE(clipboard->text());  // and so does closing
}

TEST_F(AccountSetup, SignOutTakesTheCopiedKeyOff) {
  reachKeyStep();
  model->copyRecoveryKey();
  // The helper ends on the setup page, so the page is moved by hand. The clock never advances, so
  // the sign-out itself must clear the clipboard.
  model->page.set(AccountPage::overview);
  fake.replyData("account.logout", stateJson("login", {{"logged_in", false}}));
  model->logout();
  drain();
  EXPECT_FALSE(clipboard->text());
}

TEST_F(AccountSetup, SavesTheKeyFileThroughThePickerOrTheDevelopmentFolder) {
  reachKeyStep();
  fake.replyOk("account.recovery.save_file");
  std::string offered;
  // This picker answers at once, inside the call; `offered` records the suggested file name.
  model->pickSavePath = [&](const std::string& name, std::function<void(std::string)> chosen) {
    offered = name;
    chosen("/tmp/keys/k.txt");
  };
  model->saveRecoveryKeyFile();
  drain();
  EXPECT_EQ(offered, "Quorvel 恢复密钥.txt");
  EXPECT_EQ(lastParams("account.recovery.save_file"), (json{{"path", "/tmp/keys/k.txt"}}));
  EXPECT_EQ(model->toast().message(), "恢复密钥已保存");

  // A second model on the same engine and queues, so drain() serves it too. With a folder set and
  // no picker, the path is the folder, a slash and the suggested name. It holds no key: the
  // request carries only a path.
  auto context = AccountModelContext::standard(engine, work, *mainQueue, clock, clipboard);
  context.debugPickFolder = "/tmp/dev";
  auto dev = AccountModel::create(std::move(context));
  dev->saveRecoveryKeyFile();
  drain();
  EXPECT_EQ(lastParams("account.recovery.save_file"), (json{{"path", "/tmp/dev/Quorvel 恢复密钥.txt"}}));
}

TEST_F(AccountSetup, KeyArrivingAfterCloseIsDiscarded) {
  fake.replyData("account.password.check", goodCheck);
  fake.replyData("account.setup.create_keys", keyReply);
  fake.replyOk("account.recovery.discard");
  applyState("setup");
  typePasswords("correct horse", "correct horse");
  model->checkPassword(model->setupPassword(), model->setupPasswordConfirm());
  drain();
  model->createKeys();
  // The engine has made the key, but its answer still waits on the main queue when the window
  // closes.
  work.runAll();
  model->windowClosed();
  drain();
  EXPECT_FALSE(model->recovery());
  EXPECT_EQ(callCount("account.recovery.discard"), 2u);  // the close, then the late key
}

TEST_F(AccountSetup, UndecodableKeyReplyDiscardsThePendingKey) {
  fake.replyData("account.password.check", goodCheck);
  // This reply lacks the groups and their label, so it cannot be decoded. The engine already holds
  // a key nobody has seen, hence exactly one discard and no step forward.
  fake.replyData("account.setup.create_keys", {{"recovery_key", "ABCD"}});
  fake.replyOk("account.recovery.discard");
  applyState("setup");
  typePasswords("correct horse", "correct horse");
  model->checkPassword(model->setupPassword(), model->setupPasswordConfirm());
  drain();
  model->createKeys();
  drain();
  EXPECT_EQ(noticeTitle(), "没能完成");
  EXPECT_EQ(callCount("account.recovery.discard"), 1u);
  EXPECT_EQ(model->setupStep(), 0);
}

// While a renewed key is on screen, an overview state must not turn the page, or the user would
// lose a key not yet written down.
TEST_F(AccountSetup, RenewedKeyStaysOnScreenWhenAnOverviewStateArrives) {
  fake.replyData("account.overview", overviewJson());
  model->page.set(AccountPage::setup);
  model->renewing.set(true);
  model->recovery.set(RecoveryKey::fromJson(keyReply));
  model->setupStep.set(1);
  applyState("overview");
  drain();
  EXPECT_EQ(model->page(), AccountPage::setup);
  EXPECT_EQ(model->setupStep(), 1);
  EXPECT_TRUE(model->recovery());

  fake.replyData("account.recovery.confirm", {{"ok", true}});
  // When renewing, confirmation skips the device name step and goes to the security page with the
  // step back at 0.
  model->confirmRecovery();
  drain();
  EXPECT_EQ(model->page(), AccountPage::security);
  EXPECT_FALSE(model->renewing());
  EXPECT_EQ(model->setupStep(), 0);
  EXPECT_EQ(model->toast().message(), "已换成新的恢复密钥，旧的已失效");
}

}  // namespace
}  // namespace quorvel_app::account::testing
