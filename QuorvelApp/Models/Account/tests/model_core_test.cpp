/*
 * Checks the rules the account pages share: one request at a time, how failures turn into notices,
 * and how an engine state picks the page. It also covers what is cleared on sign-out and on
 * closing the window, and which overview replies are still accepted. Replies pass through two
 * queues, the work queue and then the main queue; drain empties both, while work.runAll stops a
 * reply halfway so a test can act before it lands. Table tests reuse one model, so they set the
 * page and take call counts afresh for each case.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

class AccountModelCore : public AccountFixture {};

TEST_F(AccountModelCore, RunIgnoresASecondCallWhileBusy) {
  fake.replyData("sync.now", {{"started", true}});
  int begins = 0, ends = 0, dones = 0;
  // The callbacks after the request are begin, end and done; counting them apart shows which of
  // them an ignored call would have run.
  auto call = [&] {
    model->run<SyncStarted>([](const Engine& e) { return calls::syncNow(e); }, [&] { ++begins; }, [&] { ++ends; },
                            [&](SyncStarted) { ++dones; });
  };
  call();
  EXPECT_TRUE(model->busy());
  // Set between the two calls: an ignored run must leave the notice alone as well as skip its
  // callbacks.
  model->info.set(AccountNotice{Tone::info, "kept", ""});
  call();
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(noticeTitle(), "kept");
  drain();
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(dones, 1);
  EXPECT_EQ(callCount("sync.now"), 1u);
}

TEST_F(AccountModelCore, FailedRunEndsThenShowsTheFailure) {
  fake.replyError("sync.now", "io", "磁盘出错");
  std::vector<std::string> order;
  // Begin may be null. The end callback records "end" only if no notice is set yet, so the
  // expected list proves that end runs before the failure is shown and that done does not run at
  // all.
  model->run<SyncStarted>([](const Engine& e) { return calls::syncNow(e); }, nullptr,
                          [&] { order.push_back(model->info() ? "notice" : "end"); },
                          [&](SyncStarted) { order.push_back("done"); });
  drain();
  EXPECT_EQ(order, std::vector<std::string>{"end"});
  EXPECT_EQ(noticeTitle(), "磁盘出错");
  // With no separate detail, the engine's text becomes the title and the message stays empty.
  EXPECT_EQ(model->info()->message, "");
  EXPECT_EQ(model->info()->tone, Tone::danger);
}

TEST_F(AccountModelCore, UndecodableReplyShowsTheFormatNotice) {
  // A string where a bool belongs: the call succeeds but its data does not decode, which gives a
  // general title with the format error as message.
  fake.replyData("sync.now", {{"started", "yes"}});
  model->syncNow();
  drain();
  EXPECT_EQ(noticeTitle(), "没能完成");
  EXPECT_EQ(model->info()->message, "返回数据格式不正确");
}

// The flag onUnverifiedSecurity puts the model on the security page without verifying first, the
// one place where "locked" must not refresh.
struct HandleCase {
  std::string code;
  std::optional<std::string> cloudCode;
  bool onUnverifiedSecurity;
  bool refreshes;
};

TEST_F(AccountModelCore, HandleRefreshesForTheSignInAndLockCodes) {
  // A refresh needs both parts: the code "cloud" and one of the cloud codes unauthorized,
  // not_logged_in or locked. The last row has a matching cloud code under another error code and
  // must not refresh.
  const std::vector<HandleCase> cases = {
      {"cloud", "unauthorized", false, true},
      {"cloud", "not_logged_in", false, true},
      {"cloud", "locked", false, true},
      {"cloud", "locked", true, false},
      {"cloud", "network", false, false},
      {"cloud", std::nullopt, false, false},
      {"invalid_argument", "unauthorized", false, false},
  };
  fake.replyData("account.state", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  for (const auto& c : cases) {
    const auto before = callCount("account.state");
    model->page.set(c.onUnverifiedSecurity ? AccountPage::security : AccountPage::overview);
    model->handle(EngineError{c.code, "出错了", c.cloudCode, {}});
    // Read before the drain, so the notice appears at once and does not wait for the refreshed
    // state.
    EXPECT_EQ(noticeTitle(), "出错了");
    drain();
    EXPECT_EQ(callCount("account.state") - before, c.refreshes ? 1u : 0u) << c.code << " " << c.cloudCode.value_or("");
  }
}

struct RouteCase {
  AccountPage current;
  std::string enginePage;
  json overrides;
  AccountPage expected;
  bool loadsOverview;
};

TEST_F(AccountModelCore, ApplyRoutesTheWindow) {
  // A bound account with sync off and a restore choice still open; in this mix the unlock page
  // also needs the overview data.
  const json firstChoice = {{"bound", true}, {"sync_enabled", false}, {"choose_restore", true}};
  // The rows fall into groups. Pages opened from the overview stay put while the engine says
  // "overview"; setup moves on to it and loads its data; a state that asks for setup, unlock or
  // login overrides the current page; and an unknown page name ends at login.
  const std::vector<RouteCase> cases = {
      {AccountPage::history, "overview", {}, AccountPage::history, false},
      {AccountPage::devices, "overview", {}, AccountPage::devices, false},
      {AccountPage::security, "overview", {}, AccountPage::security, false},
      {AccountPage::restore, "overview", {}, AccountPage::restore, false},
      {AccountPage::setup, "overview", {}, AccountPage::overview, true},
      {AccountPage::login, "unlock", firstChoice, AccountPage::unlock, true},
      {AccountPage::login, "unlock", {}, AccountPage::unlock, false},
      {AccountPage::overview, "setup", {}, AccountPage::setup, false},
      {AccountPage::history, "login", {}, AccountPage::login, false},
      {AccountPage::overview, "elsewhere", {}, AccountPage::login, false},
  };
  fake.replyData("account.overview", overviewJson());
  for (const auto& c : cases) {
    // Written straight to the property, so the starting page does not depend on the case before.
    model->page.set(c.current);
    const auto before = callCount("account.overview");
    applyState(c.enginePage, c.overrides);
    drain();
    EXPECT_EQ(model->page(), c.expected) << c.enginePage << " from " << rawValue(c.current);
    EXPECT_EQ(callCount("account.overview") - before, c.loadsOverview ? 1u : 0u) << c.enginePage;
  }
  model->page.set(AccountPage::login);
  applyState("unlock", firstChoice);
  // The page itself is unlock here, so showsOverview depends on more than the page value.
  EXPECT_TRUE(model->showsOverview());
}

// What the user typed about themselves, the email and device name, survives a sign-out, and so
// does the sync status. The code, the passwords and the device list must not.
TEST_F(AccountModelCore, SignedOutStateClearsSecretsAndCloudDataButKeepsTypedValues) {
  model->email.set("a@example.com");
  model->deviceName.set("书房");
  model->code.set("123456");
  model->unlockPassword.set("pw");
  model->newPassword.set("new");
  model->status.set(SyncStatus::fromJson(statusJson()));
  model->devices.set(DeviceList{});
  applyState("login", {{"logged_in", false}});
  EXPECT_TRUE(model->code().empty());
  EXPECT_TRUE(model->unlockPassword().empty());
  EXPECT_TRUE(model->newPassword().empty());
  EXPECT_FALSE(model->devices());
  EXPECT_TRUE(model->status());
  EXPECT_EQ(model->email(), "a@example.com");
  EXPECT_EQ(model->deviceName(), "书房");
}

TEST_F(AccountModelCore, DefaultDeviceNameFillsOnlyAnEmptyField) {
  applyState("setup");
  EXPECT_EQ(model->deviceName(), "我的电脑");
  model->deviceName.set("书房");
  // A new default arrives while the field holds the user's own name, and must not replace it.
  applyState("setup", {{"default_device_name", "别的"}});
  EXPECT_EQ(model->deviceName(), "书房");
}

TEST_F(AccountModelCore, EqualWritesNotifyNobody) {
  int notified = 0;
  model->changes().connect([&] { ++notified; });
  applyState("setup");
  const int afterFirst = notified;
  // The same state again writes equal values, so the count must not move; listeners would
  // otherwise redraw for every repeated state.
  applyState("setup");
  EXPECT_EQ(notified, afterFirst);
}

TEST_F(AccountModelCore, StaleOverviewRepliesAreDropped) {
  fake.replyData("account.overview", overviewJson("first@example.com"));
  model->loadOverview();
  work.runAll();  // the first reply waits on the main queue
  // Scripted after the first request has run, so the two replies carry different addresses. Both
  // are delivered by the drain, and only the one from the latest load may be kept.
  fake.replyData("account.overview", overviewJson("second@example.com"));
  model->loadOverview();
  drain();
  ASSERT_TRUE(model->overview());
  EXPECT_EQ(model->overview()->email, "second@example.com");

  fake.replyError("account.overview", "cloud", "未登录", "not_logged_in");
  model->loadOverview();
  work.runAll();
  // The failure is already waiting on the main queue. Delivered normally it would show a notice,
  // but the reset makes it outdated and it is dropped.
  model->resetCloudData();  // a sign-out makes even a failure stale
  drain();
  EXPECT_FALSE(model->info());
  EXPECT_FALSE(model->overview());
}

TEST_F(AccountModelCore, BackToOverviewClearsAndRefreshes) {
  fake.replyData("account.state", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  model->page.set(AccountPage::security);
  model->info.set(AccountNotice{Tone::danger, "x", ""});
  model->backToOverview();
  // The page and the notice change at once; the overview data follows after the drain.
  EXPECT_EQ(model->page(), AccountPage::overview);
  EXPECT_FALSE(model->info());
  drain();
  EXPECT_EQ(callCount("account.overview"), 1u);
}

TEST_F(AccountModelCore, SyncStatusReloadsTheOverviewAfterASuccessfulRun) {
  fake.replyData("account.overview", overviewJson());
  model->page.set(AccountPage::overview);
  auto running = SyncStatus::fromJson(statusJson());
  // The running status comes first because the reload hangs on the change from running to
  // finished: no request for the first status, one for the second.
  running.running = true;
  model->syncStatusChanged(running);
  drain();
  EXPECT_EQ(callCount("account.overview"), 0u);
  model->syncStatusChanged(SyncStatus::fromJson(statusJson()));
  drain();
  EXPECT_EQ(callCount("account.overview"), 1u);
}

TEST_F(AccountModelCore, CloseIsHeldWhileARecoveryKeyIsUnconfirmed) {
  bool closed = false;
  // With no key on display there is nothing to hold, so the result is false and the caller may
  // close by itself.
  EXPECT_FALSE(model->holdClose([&] { closed = true; }));
  model->recovery.set(RecoveryKey{"AAAA-BBBB", {1, 2, 3, 4}, "第 1、2、3、4 组"});
  ASSERT_TRUE(model->holdClose([&] { closed = true; }));
  EXPECT_EQ(model->confirm()->title, "恢复密钥还没确认保存");
  EXPECT_EQ(model->confirm()->primary, "仍然关闭");
  EXPECT_FALSE(model->confirm()->danger);
  EXPECT_EQ(model->confirm()->message,
            "加密已经开通。退出后再登录这个账户，需要输入刚才设置的加密密码；这把恢复密钥不会再显示，解锁后可以在「安全"
            "」里重新生成。");
  // The callback given to holdClose is kept in the dialog and runs when the user closes anyway.
  model->confirm()->action();
  EXPECT_TRUE(closed);
  // A renewed key: the old one is void already, so the close asks too.
  model->renewing.set(true);
  ASSERT_TRUE(model->holdClose([] {}));
  EXPECT_EQ(model->confirm()->message,
            "旧的恢复密钥已经失效。关闭后这把新的恢复密钥不会再显示，可以在「安全」里重新生成。");
}

TEST_F(AccountModelCore, ClosingClearsSecretsAndDiscardsThePendingKey) {
  fake.replyOk("account.recovery.discard");
  model->recovery.set(RecoveryKey{"AAAA-BBBB", {1, 2, 3, 4}, "x"});
  model->unlockPassword.set("pw");
  model->renameId.set("d1");
  // Besides clearing the fields, closing tells the engine to drop its pending key, since the
  // window that showed it is gone.
  model->windowClosed();
  drain();
  EXPECT_FALSE(model->recovery());
  EXPECT_TRUE(model->unlockPassword().empty());
  EXPECT_FALSE(model->renameId());
  EXPECT_EQ(callCount("account.recovery.discard"), 1u);
}

// Trims at both ends and keeps inner spaces. The blanks include U+3000, the wide space of Chinese
// text, as well as U+00A0 and U+2003. A line break is not a blank and also stops the trimming, so
// "\nx\n" comes back unchanged.
TEST(AccountTrim, TrimsSpaceSeparatorsAndTabsButNotLineBreaks) {
  EXPECT_EQ(trimBlanks(" \t a b\u3000"), "a b");
  EXPECT_EQ(trimBlanks("\u00a0x\u2003"), "x");
  EXPECT_EQ(trimBlanks("\nx\n"), "\nx\n");
  EXPECT_EQ(trimBlanks(" \t "), "");
}

}  // namespace
}  // namespace quorvel_app::account::testing
