/*
 * Checks the account model after sign-in: unlocking with either secret, starting fresh, and
 * turning sync off and on. Each test scripts the replies, calls the model, drains the queues and
 * compares the exact parameters sent. Landing on the overview also loads its data, so tests that
 * get there script account.overview as well.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

class AccountUnlock : public AccountFixture {};

TEST_F(AccountUnlock, UnlocksByPasswordOrRecoveryKeyAndEmptiesBothFields) {
  fake.replyData("account.unlock", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  struct Case {
    bool recovery;
    json params;
  };
  // Both fields are filled in both rounds, so the exact comparison proves that only the chosen
  // secret is sent, spaces included.
  for (const auto& c : {Case{false, {{"password", " pw "}}}, Case{true, {{"recovery_key", "abcd-efgh"}}}}) {
    applyState("unlock");
    model->unlockPassword.set(" pw ");
    model->unlockRecovery.set("abcd-efgh");
    model->useRecovery.set(c.recovery);
    model->unlock();
    EXPECT_TRUE(model->unlockLoading());
    drain();
    EXPECT_EQ(lastParams("account.unlock"), c.params);
    EXPECT_TRUE(model->unlockPassword().empty());
    EXPECT_TRUE(model->unlockRecovery().empty());
    EXPECT_FALSE(model->unlockLoading());
    EXPECT_EQ(model->page(), AccountPage::overview);
    EXPECT_EQ(model->toast().message(), "已解锁");
    // The choice of method survives the unlock, though the secrets do not.
    EXPECT_EQ(model->useRecovery(), c.recovery);
  }
}

TEST_F(AccountUnlock, WrongSecretKeepsTheFieldAndRereadsTheState) {
  fake.replyError("account.unlock", "cloud", "加密密码不正确，请重新输入；忘记了可以用恢复密钥解锁。", "locked");
  // A failed unlock makes the model ask for the state again, so that call needs a reply. The wrong
  // text stays in its field for correcting.
  fake.replyData("account.state", stateJson("unlock"));
  applyState("unlock");
  model->unlockPassword.set("wrong");
  model->unlock();
  drain();
  EXPECT_EQ(model->unlockPassword().str(), "wrong");
  EXPECT_EQ(noticeTitle(), "加密密码不正确，请重新输入；忘记了可以用恢复密钥解锁。");
  EXPECT_EQ(callCount("account.state"), 1u);
}

TEST_F(AccountUnlock, FreshStartUsesTheSuggestedNameAsTyped) {
  fake.replyData("account.start_fresh", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  applyState("unlock", {{"choose_restore", true}});
  // Offering a fresh start must overwrite this leftover with the state's default_device_name.
  model->freshName.set("edited");
  model->offerFreshStart();
  EXPECT_EQ(model->freshName(), "我的电脑");
  EXPECT_TRUE(model->askFreshName());
  // The name is sent untrimmed, and starting closes the question.
  model->freshName.set(" 新电脑 ");
  model->startFresh();
  drain();
  EXPECT_EQ(lastParams("account.start_fresh"), (json{{"device_name", " 新电脑 "}}));
  EXPECT_FALSE(model->askFreshName());
  EXPECT_EQ(model->toast().message(), "已开通同步");
}

TEST_F(AccountUnlock, DisableSyncAsksFirstThenReloadsTheOverview) {
  fake.replyData("account.disable_sync", stateJson("overview", {{"sync_enabled", false}}));
  fake.replyData("account.overview", overviewJson());
  // Only puts up the question; the drain below shows that nothing was queued before its action
  // runs.
  model->confirmDisableSync();
  ASSERT_TRUE(model->confirm());
  EXPECT_EQ(model->confirm()->title, "关闭同步？");
  EXPECT_EQ(model->confirm()->primary, "关闭同步（本地数据保留）");
  EXPECT_FALSE(model->confirm()->danger);
  drain();
  EXPECT_EQ(callCount("account.disable_sync"), 0u);
  model->confirm()->action();
  drain();
  EXPECT_EQ(callCount("account.disable_sync"), 1u);
  // At least one load is required; the exact number is left open.
  EXPECT_GE(callCount("account.overview"), 1u);
  EXPECT_EQ(model->toast().message(), "已关闭同步，本机和云端的数据都保留");
}

TEST_F(AccountUnlock, EnableSyncAndSyncNow) {
  fake.replyData("account.enable_sync", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  // A reply of started false is not a failure, so no notice may appear.
  fake.replyData("sync.now", {{"started", false}});
  model->enableSync();
  drain();
  EXPECT_EQ(model->toast().message(), "已重新打开同步");
  model->syncNow();
  drain();
  EXPECT_EQ(callCount("sync.now"), 1u);
  EXPECT_FALSE(model->info());
}

}  // namespace
}  // namespace quorvel_app::account::testing
