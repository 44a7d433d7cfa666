/*
 * Checks signing in by code or password, the resend countdown, and signing out, through the model
 * and a scripted engine. Time comes from a fake clock, so the countdown moves only when a test
 * advances it. Requests are queued until drain, which lets a test look at the progress text first
 * and the outcome after. Signing out has an extra path: an unconfirmed recovery key on the setup
 * page puts a dialog between the call and the request.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

class AccountLogin : public AccountFixture {};

TEST_F(AccountLogin, SendCodeTrimsTheAddressAndCountsDownSixtySeconds) {
  fake.replyData("account.login.send_code", {{"resend_seconds", 60}});
  // Blanks on both sides, a space and a tab: the engine gets the trimmed address while the field
  // keeps what was typed.
  model->email.set(" a@example.com\t");
  model->sendCode();
  EXPECT_EQ(model->loginActionText(), "正在发送验证码…");
  drain();
  EXPECT_EQ(lastParams("account.login.send_code"), (json{{"email", "a@example.com"}}));
  EXPECT_FALSE(model->loginActionText());
  EXPECT_EQ(model->email(), " a@example.com\t");
  EXPECT_EQ(model->codeSentTo(), "a@example.com");
  EXPECT_EQ(model->countdown(), 60);
  EXPECT_TRUE(model->resendLocked());

  clock.advanceMs(1000);
  EXPECT_EQ(model->countdown(), 59);
  // The lock belongs to the address the code went to, compared after trimming. With 59 seconds
  // left another address is free to send, and the first one is locked again even with a trailing
  // space.
  model->email.set("b@example.com");
  EXPECT_FALSE(model->resendLocked());
  model->email.set("a@example.com ");
  EXPECT_TRUE(model->resendLocked());
  // 1 and 59 seconds make up the 60; at zero the timer must have stopped, which the pending count
  // proves.
  clock.advanceMs(59'000);
  EXPECT_EQ(model->countdown(), 0);
  EXPECT_FALSE(model->resendLocked());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(AccountLogin, ZeroSecondsNeverLocks) {
  model->email.set("a@example.com");
  // The address matches the one the code was sent to, so only the zero countdown can keep the
  // button unlocked.
  model->codeSentTo.set("a@example.com");
  model->startCountdown(0);
  EXPECT_FALSE(model->resendLocked());
  clock.advanceMs(1000);
  EXPECT_EQ(model->countdown(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

// A refused send must not record an address or start a countdown, or the user could be locked out
// of retrying.
TEST_F(AccountLogin, FailedSendSetsNothing) {
  fake.replyError("account.login.send_code", "invalid_argument",
                  "邮箱地址不正确，请检查后重新输入，例如 name@example.com。");
  model->sendCode();
  drain();
  EXPECT_FALSE(model->codeSentTo());
  EXPECT_EQ(model->countdown(), 0);
  EXPECT_EQ(noticeTitle(), "邮箱地址不正确，请检查后重新输入，例如 name@example.com。");
}

TEST_F(AccountLogin, VerifySendsTheCodeAsTypedAndClearsTheSignInState) {
  fake.replyData("account.login.verify", stateJson("setup"));
  model->email.set(" a@example.com ");
  // The trailing space stays in the request: the address is trimmed but the code is not.
  model->code.set("123456 ");
  model->codeSentTo.set("a@example.com");
  model->startCountdown(60);
  model->verifyCode();
  EXPECT_EQ(model->loginActionText(), "正在登录…");
  drain();
  EXPECT_EQ(lastParams("account.login.verify"), (json{{"email", "a@example.com"}, {"code", "123456 "}}));
  // The code, its address and the countdown are dropped after success, but the email field keeps
  // its text.
  EXPECT_TRUE(model->code().empty());
  EXPECT_FALSE(model->codeSentTo());
  EXPECT_EQ(model->countdown(), 0);
  EXPECT_EQ(model->page(), AccountPage::setup);
  EXPECT_EQ(model->toast().message(), "已登录");
  EXPECT_EQ(model->email(), " a@example.com ");
}

TEST_F(AccountLogin, PasswordLoginFailureKeepsTheFields) {
  fake.replyError("account.login.password", "cloud", "邮箱或登录密码不正确。", "bad_credentials");
  model->email.set("a@example.com");
  model->loginPassword.set("hunter2");
  model->loginWithPassword();
  drain();
  EXPECT_EQ(lastParams("account.login.password"), (json{{"email", "a@example.com"}, {"password", "hunter2"}}));
  // Kept so the user can correct the password instead of typing it again.
  EXPECT_EQ(model->loginPassword().str(), "hunter2");
  EXPECT_EQ(noticeTitle(), "邮箱或登录密码不正确。");
}

TEST_F(AccountLogin, LogoutClearsTheFormAndReturnsToCodeSignIn) {
  fake.replyData("account.logout", stateJson("login", {{"logged_in", false}}));
  applyState("unlock");
  model->email.set("a@example.com");
  model->usePassword.set(true);
  model->logout();
  drain();
  EXPECT_EQ(model->page(), AccountPage::login);
  EXPECT_EQ(model->email(), "");
  EXPECT_FALSE(model->usePassword());
  EXPECT_EQ(model->toast().message(), "已退出登录，本机命令保留");
}

struct LogoutCase {
  bool renewing;
  std::string message;
};

TEST_F(AccountLogin, LogoutAsksFirstWhileANewKeyIsUnconfirmedOnTheSetupPage) {
  // The renewing flag picks the text: a first key talks about encryption just set up, a renewed
  // one warns that the old key is already void.
  const std::vector<LogoutCase> cases = {
      {false,
       "加密已经开通。退出后再登录这个账户，需要输入刚才设置的加密密码；这把恢复密钥不会再显示，解锁后可以在「安全」里"
       "重新生成。"},
      {true, "旧的恢复密钥已经失效。关闭后这把新的恢复密钥不会再显示，可以在「安全」里重新生成。"},
  };
  fake.replyData("account.logout", stateJson("login", {{"logged_in", false}}));
  for (const auto& c : cases) {
    // Page and key are set in each pass because the confirmed sign-out of the previous pass
    // cleared the key and left the page.
    model->page.set(AccountPage::setup);
    model->recovery.set(RecoveryKey{"AAAA-BBBB", {1, 2, 3, 4}, "x"});
    model->renewing.set(c.renewing);
    // Calls add up over the passes, so each one compares with its own starting count.
    const auto before = callCount("account.logout");
    model->logout();
    ASSERT_TRUE(model->confirm());
    EXPECT_EQ(model->confirm()->title, "恢复密钥还没确认保存");
    EXPECT_EQ(model->confirm()->message, c.message);
    EXPECT_EQ(model->confirm()->primary, "退出登录");
    // Drained before confirming, to show that opening the dialog queued no request.
    drain();
    EXPECT_EQ(callCount("account.logout"), before);
    model->confirm()->action();
    drain();
    EXPECT_EQ(callCount("account.logout"), before + 1);
    EXPECT_FALSE(model->recovery());
    // Removes the used dialog, so the next pass can only find one that its own logout opened.
    model->confirm.set(std::nullopt);
  }
}

TEST_F(AccountLogin, ConfirmedSignOutWhileBusyDoesNothing) {
  fake.replyData("sync.now", {{"started", true}});
  model->page.set(AccountPage::setup);
  model->recovery.set(RecoveryKey{"AAAA-BBBB", {1, 2, 3, 4}, "x"});
  model->logout();
  // Copied out of the dialog so it can run after syncNow has made the model busy. A request
  // started while another is running is ignored, so the sign-out never reaches the engine.
  auto action = model->confirm()->action;
  model->syncNow();
  action();
  drain();
  EXPECT_EQ(callCount("account.logout"), 0u);
}

}  // namespace
}  // namespace quorvel_app::account::testing
