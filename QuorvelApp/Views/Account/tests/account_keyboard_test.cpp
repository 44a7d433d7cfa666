// The account window by keyboard: it opens with the keyboard in the e-mail field, ring and all; Return in a field of
// the sign-in form does what the form's button does; a send that fails leaves the keyboard on its button.
#include <QTest>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"
#include "support/view_fixture.hpp"

namespace quorvel_app::account_views::testing {
namespace {

class AccountKeyboard : public AccountViewFixture {
 protected:
  void activate() {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window.get(); }));
  }
  std::string focusedName() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "nothing";
  }
};

TEST(AccountWindowKeyboard, TheWindowOpensWithTheKeyboardInTheEmailField) {
  quorvel_app::testing::FakeEngine fake;
  auto mainQueue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
  auto work = std::make_shared<quorvel_app::testing::ManualWorkQueue>();
  auto clock = std::make_shared<quorvel_app::testing::FakeClock>();
  auto engine = fake.open(mainQueue);
  fake.replyData("account.state", stateJson("login"));
  auto router = std::make_shared<WindowRouter>(engine, *mainQueue);
  auto registry = std::make_shared<shell_views::WindowRegistry>();
  registerAccountWindow(*registry, {work, mainQueue, clock, std::make_shared<account::testing::FakeClipboard>()});
  router->setFactory(registry);
  router->show(AppWindow::account);
  for (int round = 0; round < 5; ++round) {
    work->runAll();
    mainQueue->runAll();
    QApplication::processEvents();
  }
  auto* window = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::account));
  ASSERT_NE(window, nullptr);
  QWidget& widget = window->widget();
  QApplication::setActiveWindow(&widget);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &widget; }));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "typing goes nowhere";
  EXPECT_EQ(focus->objectName(), QStringLiteral("account.login.email"));
  EXPECT_TRUE(kit::hasKeyboardFocus(focus)) << "no ring";
  screenshot_testing::saveScreenshot(widget, "account/login-opened-by-keyboard");
  window->close();
}

TEST_F(AccountKeyboard, ReturnInAFieldDoesWhatTheFormsButtonDoes) {
  struct Case {
    const char* name;
    bool usePassword;
    const char* field;  // where Return is pressed, after the fields are filled
    const char* call;
    json params;
  };
  const Case cases[] = {
      {"address, code sign-in", false, "account.login.email", "account.login.send_code", {{"email", "li.lei@example.com"}}},
      {"address, password sign-in", true, "account.login.email", "account.login.password",
       {{"email", "li.lei@example.com"}, {"password", "correct horse"}}},
      {"password", true, "account.login.password", "account.login.password",
       {{"email", "li.lei@example.com"}, {"password", "correct horse"}}},
  };
  fake.replyData("account.login.send_code", {{"resend_seconds", 60}});
  fake.replyError("account.login.password", "invalid_argument", "登录密码不正确");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showState("login");
    activate();
    model->usePassword.set(c.usePassword);
    type("account.login.email", " li.lei@example.com ");
    if (c.usePassword) type("account.login.password", "correct horse");
    const std::size_t before = fake.callsOf(c.call).size();
    auto* field = find<QLineEdit>(c.field);
    ASSERT_NE(field, nullptr);
    kit::giveKeyboardFocus(field);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(fake.callsOf(c.call).size(), before + 1);
    EXPECT_EQ(fake.callsOf(c.call).back().paramsJson(), c.params);
  }
}

TEST_F(AccountKeyboard, ASentCodeTakesTheKeyboardToItsFieldWhereReturnSignsIn) {
  showState("login");
  activate();
  fake.replyData("account.login.send_code", {{"resend_seconds", 60}});
  fake.replyData("account.login.verify", stateJson("setup"));
  type("account.login.email", "li.lei@example.com");
  auto* email = find<QLineEdit>("account.login.email");
  kit::giveKeyboardFocus(email);
  QTest::keyClick(email, Qt::Key_Return);
  settle();
  ASSERT_EQ(focusedName(), "account.login.code");
  EXPECT_TRUE(kit::hasKeyboardFocus(QApplication::focusWidget()));
  QTest::keyClicks(QApplication::focusWidget(), "123456");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  ASSERT_EQ(fake.callsOf("account.login.verify").size(), 1u);
  EXPECT_EQ(fake.callsOf("account.login.verify").back().paramsJson(),
            json({{"email", "li.lei@example.com"}, {"code", "123456"}}));
}

TEST_F(AccountKeyboard, AFailedSendLeavesTheKeyboardOnItsButton) {
  showState("login");
  activate();
  fake.replyError("account.login.send_code", "invalid_argument", "邮箱格式不正确");
  type("account.login.email", "not an address");
  auto* send = find<QAbstractButton>("account.login.sendCode");
  kit::giveKeyboardFocus(send);
  ASSERT_TRUE(QTest::qWaitFor([&] { return send->hasFocus(); }));
  QTest::keyClick(send, Qt::Key_Space);
  QApplication::processEvents();  // the window shows the call under way before its answer comes
  ASSERT_FALSE(send->isEnabled());
  settle();
  ASSERT_EQ(fake.callsOf("account.login.send_code").size(), 1u);
  ASSERT_TRUE(shown("account.info"));
  EXPECT_EQ(focusedName(), "account.login.sendCode");
  EXPECT_TRUE(kit::hasKeyboardFocus(send)) << "no ring";
  screenshot("login-send-failed-by-keyboard");
}

}  // namespace
}  // namespace quorvel_app::account_views::testing
