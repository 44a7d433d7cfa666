/*
 * Checks the security page, where changing the password, renewing the recovery key and deleting
 * the account first need a verified identity. Verification is state held by the model: a password
 * or recovery key is sent to the engine, and success opens the sensitive actions. Some of them
 * keep that state and some end it. Requests run at the drain, so a check that nothing was sent has
 * to come after one.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

class AccountSecurity : public AccountFixture {
 protected:
  // Brings the model to a verified identity by the same steps a user takes. The ASSERT leaves only
  // this helper when it fails, so the calling test would still run on.
  void verify() {
    fake.replyOk("account.security.verify_secret");
    model->openSecurity();
    model->securityVerifyPassword.set("pw");
    model->verifySecret();
    drain();
    ASSERT_TRUE(model->securityVerified());
  }
};

TEST_F(AccountSecurity, SensitiveActionsNeedAVerifiedIdentity) {
  model->openSecurity();
  model->newPassword.set("0123456789");
  model->changePassword();
  EXPECT_EQ(noticeTitle(), "请先验证身份");
  EXPECT_EQ(model->info()->message, "为了保护你的云端账户，执行这项敏感操作前，请先验证当前加密密码或恢复密钥。");
  model->renewRecoveryKey();
  model->deleteAccount("a@example.com");
  drain();
  // Covers the whole test: neither opening the page nor any of the three refused actions reached
  // the engine.
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(AccountSecurity, VerifiesWithTheChosenSecret) {
  fake.replyOk("account.security.verify_secret");
  model->openSecurity();
  model->securityVerifyUseRecovery.set(true);
  // A key of blanks alone counts as empty and is stopped in the model. One with real text is sent
  // as typed, outer blanks included.
  model->securityVerifyRecovery.set("  ");
  model->verifySecret();
  drain();
  EXPECT_EQ(callCount("account.security.verify_secret"), 0u);
  model->securityVerifyRecovery.set(" abcd ");
  model->verifySecret();
  drain();
  EXPECT_EQ(lastParams("account.security.verify_secret"), (json{{"recovery_key", " abcd "}}));
  EXPECT_TRUE(model->securityVerified());
  EXPECT_EQ(model->toast().message(), "身份验证通过");
}

TEST_F(AccountSecurity, LockedFailureBeforeVerificationDoesNotRereadTheState) {
  // On this page "locked" means the secret was wrong. Rereading the state as for other locked
  // errors could move the user away, so the page stays and the typed password is kept.
  fake.replyError("account.security.verify_secret", "cloud", "加密密码不正确，请重新输入；忘记了可以改用恢复密钥验证。",
                  "locked");
  model->openSecurity();
  model->securityVerifyPassword.set("wrong");
  model->verifySecret();
  drain();
  EXPECT_EQ(model->securityVerifyPassword().str(), "wrong");
  EXPECT_EQ(callCount("account.state"), 0u);
}

TEST_F(AccountSecurity, RenewingHandsOverToTheSetupPage) {
  verify();
  fake.replyData("account.security.new_recovery",
                 {{"recovery_key", "ABCD-EFGH"}, {"groups", {1, 2, 3, 4}}, {"groups_label", "第 1、2、3、4 组"}});
  model->confirmNewRecoveryKey();
  ASSERT_TRUE(model->confirm());
  EXPECT_EQ(model->confirm()->title, "重新生成恢复密钥？");
  model->confirm()->action();
  drain();
  // The new key is shown by the setup page at step 1, with renewing telling it apart from a first
  // setup. The verification is used up, so another sensitive action needs a new one.
  EXPECT_EQ(model->page(), AccountPage::setup);
  EXPECT_TRUE(model->renewing());
  EXPECT_EQ(model->setupStep(), 1);
  EXPECT_FALSE(model->securityVerified());
}

TEST_F(AccountSecurity, ChangePasswordKeepsTheIdentityVerified) {
  verify();
  fake.replyOk("account.security.change_password");
  model->newPassword.set("0123456789");
  model->newPasswordConfirm.set("0123456789");
  model->changePassword();
  drain();
  // Both entries are sent, so the engine gets the repeated password too.
  EXPECT_EQ(lastParams("account.security.change_password"),
            (json{{"password", "0123456789"}, {"again", "0123456789"}}));
  EXPECT_TRUE(model->newPassword().empty());
  EXPECT_TRUE(model->securityVerified());
  EXPECT_EQ(model->toast().message(), "加密密码已修改");
}

TEST_F(AccountSecurity, DeleteAccountUsesTheAddressCapturedWhenTheDialogOpened) {
  applyState("overview", {{"email", "A@Example.com"}});
  drain();
  verify();
  // Differs from the account address in case and outer blanks, and still matches; a different
  // address does not, and then no dialog opens.
  model->deleteEmail.set(" a@example.COM ");
  EXPECT_TRUE(model->deleteEmailMatches());
  model->deleteEmail.set("b@example.com");
  EXPECT_FALSE(model->deleteEmailMatches());
  model->confirmDeleteAccount();
  EXPECT_FALSE(model->confirm());

  fake.replyData("account.delete", stateJson("login", {{"logged_in", false}}));
  model->deleteEmail.set(" a@example.COM ");
  model->confirmDeleteAccount();
  ASSERT_TRUE(model->confirm());
  EXPECT_TRUE(model->confirm()->danger);
  // Edits the field while the dialog is open. The request must carry the text from the moment the
  // dialog opened, blanks and case as typed, and not this one.
  model->deleteEmail.set("edited@example.com");
  model->confirm()->action();
  drain();
  EXPECT_EQ(lastParams("account.delete"), (json{{"confirm_email", " a@example.COM "}}));
  EXPECT_EQ(model->page(), AccountPage::login);
  EXPECT_EQ(model->toast().message(), "已删除云端数据并注销账户，本机命令保留");
}

}  // namespace
}  // namespace quorvel_app::account::testing
