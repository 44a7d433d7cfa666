/*
 * Drives the account window's pages against prepared engine replies and checks the texts,
 * visibility and enabled state of their widgets. A test sets a reply, shows a state, then types
 * and clicks by object name; the reply has to be in place before the action that asks for it.
 * Where walking through the interface would add nothing, a test changes the model directly and
 * calls settle() so that the widgets catch up before they are read.
 */
#include <QScreen>

#include "support/view_fixture.hpp"

namespace quorvel_app::account_views::testing {
namespace {

class AccountPages : public AccountViewFixture {};

// The groups are counted from 1, so 2, 3, 5 and 6 stand for M9XD, 4HFP, ZC3N and 6BVJ. The label
// repeats the same numbers in words and has to agree with the array, since the heading is checked
// against the label and the field prompts against the numbers.
const json keyReply = {
    {"recovery_key", "7K2Q-M9XD-4HFP-TR8W-ZC3N-6BVJ"}, {"groups", {2, 3, 5, 6}}, {"groups_label", "第 2、3、5、6 组"}};

// Follows sign-in by code from the empty form to the end of the resend countdown, then switches to
// sign-in by password.
TEST_F(AccountPages, SignInWithTheCodeAndTheCountdown) {
  showState("login");
  EXPECT_FALSE(shown("account.logout"));
  EXPECT_FALSE(shown("account.back"));
  EXPECT_FALSE(shown("account.login.code"));
  screenshot("login");
  fake.replyData("account.login.send_code", {{"resend_seconds", 60}});
  type("account.login.email", " li.lei@example.com ");
  click("account.login.sendCode");
  // This pointer is read again after the countdown, so the test relies on the button being updated
  // in place, not rebuilt.
  auto* send = find<QAbstractButton>("account.login.sendCode");
  EXPECT_EQ(send->text(), QStringLiteral("60 秒后可重新发送"));
  EXPECT_FALSE(send->isEnabled());
  EXPECT_TRUE(shown("account.login.code"));
  // Checked before a code is typed: sending one must not by itself enable sign-in.
  EXPECT_FALSE(find<QAbstractButton>("account.login.verify")->isEnabled());
  type("account.login.code", "123456");
  screenshot("login-code-sent");
  // 60,000 ms is exactly the 60 in resend_seconds, so the countdown has just run out. The fake
  // clock makes this happen without a real wait.
  clock.advanceMs(60'000);
  settle();
  EXPECT_EQ(send->text(), QStringLiteral("发送验证码"));
  click("account.login.usePassword");
  EXPECT_TRUE(shown("account.login.password"));
  EXPECT_EQ(find<QLineEdit>("account.login.password")->echoMode(), QLineEdit::Password);
  screenshot("login-password");
}

// Goes through password, recovery key, confirmation and device name. The first step is left
// through its button, the later steps are set on the model, so the four groups need not be typed.
TEST_F(AccountPages, EncryptionSetUpShowsEachStep) {
  showState("setup");
  EXPECT_TRUE(shown("account.logout"));
  // A null problem means the password itself is accepted, which leaves the differing second entry
  // as the reason why the next button is still disabled.
  fake.replyData("account.password.check",
                 {{"strength_text", "较强"}, {"strength_tone", "success"}, {"problem", nullptr}});
  fake.replyData("account.setup.create_keys", keyReply);
  type("account.setup.password", "correct horse battery");
  EXPECT_FALSE(find<QAbstractButton>("account.setup.next")->isEnabled());  // the fields still differ
  // Taken while the button is disabled and compared with its enabled look further down, because a
  // user must be able to see the difference.
  const QImage disabledNext = find<QAbstractButton>("account.setup.next")->grab().toImage();
  auto* password = find<QWidget>("account.setup.password");
  auto* again = find<QWidget>("account.setup.passwordConfirm");
  // Global coordinates make the comparison valid even if the two fields have different parent
  // widgets.
  EXPECT_EQ(password->mapToGlobal(QPoint(0, 0)).x(), again->mapToGlobal(QPoint(0, 0)).x()) << "the fields line up";
  EXPECT_EQ(password->width(), again->width());
  type("account.setup.passwordConfirm", "correct horse battery");
  ASSERT_TRUE(find<QAbstractButton>("account.setup.next")->isEnabled());
  EXPECT_NE(find<QAbstractButton>("account.setup.next")->grab().toImage(), disabledNext) << "disabled ≠ enabled";
  // The reply holds just 较强; the view puts 强度： in front of it.
  EXPECT_EQ(find<QLabel>("account.setup.strength")->text(), QStringLiteral("强度：较强"));
  screenshot("setup-password");
  click("account.setup.next");
  EXPECT_EQ(find<QLabel>("account.setup.recoveryKey")->text(), QStringLiteral("7K2Q-M9XD-4HFP-TR8W-ZC3N-6BVJ"));
  screenshot("setup-recovery-key");
  click("account.setup.copy");
  // The recovery key is a secret, so copying it must mark the clipboard content as one.
  EXPECT_TRUE(clipboard->markedSecret());
  // setupStep counts from 0, so 2 shows the heading marked ③, and 3 further down shows the device
  // name step.
  model->setupStep.set(2);
  settle();
  // The field names count positions while the prompts name key groups: confirm1 asks for group 2
  // and confirm4 for group 6.
  EXPECT_EQ(find<QLineEdit>("account.setup.confirm1")->placeholderText(), QStringLiteral("第 2 组"));
  // Accessibility reads labels and prompts through the descriptions.
  EXPECT_EQ(find<QLabel>("account.setup.groups")->accessibleDescription(),
            QStringLiteral("③ 确认已保存：请输入第 2、3、5、6 组"));
  EXPECT_EQ(find<QLineEdit>("account.setup.confirm4")->accessibleDescription(), QStringLiteral("第 6 组"));
  screenshot("setup-confirm");
  model->setupStep.set(3);
  settle();
  EXPECT_EQ(find<QLineEdit>("account.setup.deviceName")->text(), QStringLiteral("李雷的 MacBook"));
  screenshot("setup-device");
}

// What the window shows on screen is what it would draw afresh: the next button that moves up when the problem line
// hides leaves no copy of itself behind.
TEST_F(AccountPages, AHiddenProblemLineLeavesNothingBehindOnScreen) {
  showState("setup");
  fake.replyData("account.password.check",
                 {{"strength_text", "太短"}, {"strength_tone", "danger"}, {"problem", "加密密码至少需要 10 个字符。"}});
  type("account.setup.password", "short");
  ASSERT_TRUE(shown("account.setup.problem"));
  // Replaces the first reply, so the check of the longer password reports no problem and the line
  // hides.
  fake.replyData("account.password.check",
                 {{"strength_text", "较强"}, {"strength_tone", "success"}, {"problem", nullptr}});
  type("account.setup.password", "correct horse battery");
  type("account.setup.passwordConfirm", "correct horse battery");
  ASSERT_FALSE(shown("account.setup.problem"));
  // Below the fields, where no text cursor blinks.
  auto* confirm = find("account.setup.passwordConfirm");
  // The row below the field's bottom edge, in window coordinates, plus one: an edge at y = 200
  // gives 201. The strip from there to the window's bottom contains the button that moved.
  const int top = confirm->mapTo(window.get(), QPoint(0, confirm->height())).y() + 1;
  const QRect below(0, top, window->width(), window->height() - top);
  // grabWindow() reads the pixels on the screen, while grab() paints the widget anew, so leftovers
  // can appear only in the first. Both images are converted to one format because QImage's
  // comparison also takes the format into account. copy() counts image pixels, so the strip
  // matches at a device pixel ratio of 1.
  const QImage onScreen =
      window->screen()->grabWindow(window->winId()).toImage().copy(below).convertToFormat(QImage::Format_RGB32);
  const QImage drawn = window->grab(below).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(onScreen == drawn);
}

// The recovery key set on the model makes holdClose() ask first. Clicking the dialog's main button
// runs the action passed in and clears the question, so `closed` turns true and model->confirm()
// is empty.
TEST_F(AccountPages, CloseIsHeldByTheDialogWhileTheKeyIsUnconfirmed) {
  showState("setup");
  model->recovery.set(account::RecoveryKey::fromJson(keyReply));
  bool closed = false;
  model->holdClose([&] { closed = true; });
  settle();
  auto* dialog = view->confirmDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("恢复密钥还没确认保存"));
  EXPECT_GE(dialog->width(), 380) << "not a cramped message box";
  screenshot("setup-close-dialog");
  // Looked up in the dialog, since that is a window of its own.
  auto* primary = dialog->findChild<QAbstractButton*>("account.confirm.primary");
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->text(), QStringLiteral("仍然关闭"));
  primary->click();
  settle();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(model->confirm());
}

// Covers both forms of the unlock state: asking for the password or recovery key, and, with
// choose_restore set, the choice between restoring and starting fresh.
TEST_F(AccountPages, UnlockAndFirstChoice) {
  showState("unlock");
  EXPECT_TRUE(shown("account.unlock.password"));
  EXPECT_FALSE(find<QAbstractButton>("account.unlock.submit")->isEnabled());
  type("account.unlock.password", "secret");
  EXPECT_TRUE(find<QAbstractButton>("account.unlock.submit")->isEnabled());
  screenshot("unlock");
  click("account.unlock.useRecovery");
  EXPECT_TRUE(shown("account.unlock.recoveryKey"));
  showState("unlock", {{"choose_restore", true}});
  EXPECT_TRUE(shown("account.unlock.restore"));
  click("account.unlock.fresh");
  EXPECT_EQ(find<QLineEdit>("account.unlock.deviceName")->text(), QStringLiteral("李雷的 MacBook"));
  screenshot("unlock-first-choice");
}

// The line is joined from the reply's text and its command count: "已同步 · 3 分钟前" and 42 give "已同步 ·
// 3 分钟前 · 42 条命令".
TEST_F(AccountPages, OverviewShowsTheStatusLine) {
  fake.replyData("account.overview", {{"email", "li.lei@example.com"},
                                      {"status",
                                       {{"enabled", true},
                                        {"running", false},
                                        {"ok", true},
                                        {"paused", false},
                                        {"text", "已同步 · 3 分钟前"},
                                        {"tone", "success"}}},
                                      {"command_count", 42}});
  showState("overview");
  EXPECT_EQ(find<QLabel>("account.overview.status")->text(), QStringLiteral("已同步 · 3 分钟前 · 42 条命令"));
  EXPECT_EQ(find<QLabel>("account.signedIn")->text(), QStringLiteral("li.lei@example.com"));
  screenshot("overview");
  // The overview reply is unchanged; sync_enabled alone replaces the whole line, count included,
  // and swaps the button that turns sync off for the one that turns it on.
  showState("overview", {{"sync_enabled", false}});
  EXPECT_EQ(find<QLabel>("account.overview.status")->text(), QStringLiteral("同步已关闭"));
  EXPECT_TRUE(shown("account.overview.enable"));
  EXPECT_FALSE(shown("account.overview.disable"));
}

// One walk through the four pages that open from the overview, going back to it between them. The
// replies for a page are set before the click that opens it.
TEST_F(AccountPages, DevicesHistoryRestoreAndSecurity) {
  fake.replyData("account.overview", {{"email", "li.lei@example.com"},
                                      {"status",
                                       {{"enabled", true},
                                        {"running", false},
                                        {"ok", true},
                                        {"paused", false},
                                        {"text", "已同步 · 刚刚"},
                                        {"tone", "success"}}},
                                      {"command_count", 42}});
  showState("overview");
  // Builds one entry of the device list. `removed` sets both the flag and the space: d3 gets
  // "s-d3", while d1 and d2 get null.
  auto device = [](const std::string& id, const std::string& name, bool current, bool removed) {
    return json{{"device_id", id},
                {"space_id", removed ? json("s-" + id) : json(nullptr)},
                {"name", name},
                {"platform", "macos"},
                {"platform_text", "macOS"},
                {"current", current},
                {"removed", removed},
                {"last_sync_text", current ? "最后同步 刚刚" : "最后同步 3 天前"},
                {"created_text", "2026-03-01"},
                {"record_count", 42},
                {"remove_title", "移除「" + name + "」？"},
                {"remove_message", "m"}};
  };
  // The position in this list is the number that ends the widget names: 0 is this computer, 1 a
  // device whose name looks like markup, 2 a removed device.
  fake.replyData("account.devices.list",
                 {{"devices",
                   {device("d1", "李雷的 MacBook", true, false), device("d2", "<b>办公室</b>", false, false),
                    device("d3", "旧电脑", false, true)}}});
  click("account.overview.devices");
  EXPECT_TRUE(shown("account.back"));
  EXPECT_FALSE(shown("account.logout"));
  // Row 2 is the removed device, which offers deleting its cloud data in place of removal.
  EXPECT_TRUE(shown("account.devices.deleteData.2"));
  EXPECT_FALSE(shown("account.devices.remove.2"));
  // One line of fixed-width cells per device, with plain buttons: the columns line up from row to row.
  for (const char* index : {"0", "1", "2"}) {
    auto* deviceRow = find<QWidget>(QStringLiteral("account.devices.row.") + QString::fromLatin1(index));
    ASSERT_NE(deviceRow, nullptr) << index;
    EXPECT_LE(deviceRow->height(), 36) << "one line";
  }
  auto* rename = find<QAbstractButton>("account.devices.rename.0");
  auto* remove = find<QAbstractButton>("account.devices.remove.0");
  auto* deleteData = find<QAbstractButton>("account.devices.deleteData.2");
  EXPECT_EQ(rename->height(), 28) << "a controlH button, not a link";
  EXPECT_EQ(rename->mapToGlobal(QPoint(0, 0)).y(), remove->mapToGlobal(QPoint(0, 0)).y());
  // Left corner plus width gives the right edge. The buttons sit in different rows and may differ
  // in width, so it is their right edges that must meet.
  EXPECT_EQ(deleteData->mapToGlobal(QPoint(deleteData->width(), 0)).x(),
            remove->mapToGlobal(QPoint(remove->width(), 0)).x());
  click("account.devices.rename.1");
  // The name has to reach the edit field unchanged, tags included.
  EXPECT_EQ(find<QLineEdit>("account.devices.renameText.1")->text(), QStringLiteral("<b>办公室</b>"));
  screenshot("devices");

  // version_index starts at 1 here, in step with the restore page's list below, where 0 is the
  // latest state and 1 and 2 are the same two days.
  fake.replyData("account.history.list",
                 {{"groups",
                   {{{"source_index", 0},
                     {"name", "李雷的 MacBook"},
                     {"platform_text", "macOS"},
                     {"current", true},
                     {"snapshots",
                      {{{"version_index", 1}, {"day_text", "3 月 2 日"}, {"record_count", 41}},
                       {{"version_index", 2}, {"day_text", "3 月 1 日"}, {"record_count", 40}}}}}}}});
  model->backToOverview();
  settle();
  click("account.overview.history");
  EXPECT_TRUE(shown("account.history.restore.0.1"));
  screenshot("history");

  fake.replyData("account.restore.sources", {{"enabled", true},
                                             {"sources",
                                              {{{"index", 0},
                                                {"device_id", "d1"},
                                                {"name", "李雷的 MacBook"},
                                                {"platform", "macos"},
                                                {"platform_text", "macOS"},
                                                {"same_platform", true},
                                                {"current", true},
                                                {"last_sync_text", "最后同步 刚刚"},
                                                {"record_count", 42},
                                                {"note", ""}}}}});
  // Entries 1 and 2 carry no record_count, so the page must also show versions whose count is not
  // given.
  fake.replyData("account.restore.versions", {{"versions",
                                               {{{"index", 0}, {"label", "最新状态"}, {"record_count", 42}},
                                                {{"index", 1}, {"label", "3 月 2 日"}},
                                                {{"index", 2}, {"label", "3 月 1 日"}}}}});
  // With ask_device false the question which computer this is falls away, so the copy choice must
  // not show, while replace_allowed brings up the replace choice.
  fake.replyData("account.restore.options", {{"ask_device", false},
                                             {"takeover_allowed", false},
                                             {"takeover_default", false},
                                             {"replace_allowed", true},
                                             {"replace_default", true}});
  model->backToOverview();
  settle();
  click("account.overview.restore");
  // A single source is not chosen automatically: the button stays disabled until the source is
  // clicked.
  EXPECT_FALSE(find<QAbstractButton>("account.restore.next")->isEnabled());
  click("account.restore.source.0");
  screenshot("restore-source");
  click("account.restore.next");
  EXPECT_TRUE(shown("account.restore.version.2"));
  screenshot("restore-version");
  // No version was clicked, so this step can be left with the one already selected.
  click("account.restore.next");
  EXPECT_TRUE(shown("account.restore.apply.replace"));
  EXPECT_FALSE(shown("account.restore.mode.copy"));
  // The same button carries the final action's label on the last step.
  EXPECT_EQ(find<QAbstractButton>("account.restore.next")->text(), QStringLiteral("检查并恢复"));
  screenshot("restore-mode");

  model->backToOverview();
  settle();
  click("account.overview.security");
  EXPECT_TRUE(shown("account.security.verifyPassword"));
  EXPECT_FALSE(find<QAbstractButton>("account.security.verifySubmit")->isEnabled());
  screenshot("security-verify");
  fake.replyOk("account.security.verify_secret");
  type("account.security.verifyPassword", "secret");
  click("account.security.verifySubmit");
  EXPECT_TRUE(shown("account.security.deleteAccount"));
  EXPECT_FALSE(find<QAbstractButton>("account.security.deleteAccount")->isEnabled());
  // Differs from the account's address in letter case and by a trailing space, and must still
  // count as a match.
  type("account.security.confirmEmail", "LI.LEI@example.com ");
  EXPECT_TRUE(find<QAbstractButton>("account.security.deleteAccount")->isEnabled());
  screenshot("security-actions");
}

// Checks two ways the login page reports trouble: a notice bar after a failed call, and a page
// that takes the form's place when the state says the service is unavailable.
TEST_F(AccountPages, NoticeBarAndUnavailable) {
  showState("login");
  fake.replyError("account.login.send_code", "cloud", "<i>云端</i>暂时不可用", "network");
  click("account.login.sendCode");
  auto* bar = find("account.info");
  ASSERT_NE(bar, nullptr);
  auto labels = bar->findChildren<QLabel*>();
  ASSERT_FALSE(labels.empty());
  // By default a QLabel guesses whether its text is rich text. Plain text makes the tags in this
  // message appear as typed instead of being interpreted.
  EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
  screenshot("login-notice");
  showState("login", {{"available", false}});
  EXPECT_TRUE(shown("account.unavailable"));
  EXPECT_FALSE(shown("account.login.email"));
  screenshot("unavailable");
}

}  // namespace
}  // namespace quorvel_app::account_views::testing
