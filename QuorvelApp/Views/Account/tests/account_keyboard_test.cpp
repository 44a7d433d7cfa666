// The account window by keyboard: it opens with the keyboard in the e-mail field, ring and all; Return in a field of
// the sign-in form does what the form's button does; a send that fails leaves the keyboard on its button.
#include <QTest>

#include <set>
#include <string>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"
#include "support/view_fixture.hpp"

namespace quorvel_app::account_views::testing {
namespace {

// Adds to the view fixture what keyboard tests need: making the window active, and naming the
// widget that has the focus so a mismatch prints readable names.
class AccountKeyboard : public AccountViewFixture {
 protected:
  // Waits until Qt itself reports the window as active. QApplication::focusWidget() is null while
  // the application has no active window, so focus checks made earlier would find nothing.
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

// Opens the window through the router and the registered factory instead of the fixture. The test
// sets no focus of its own, so the focus it finds is the one that opening the window gave.
TEST(AccountWindowKeyboard, TheWindowOpensWithTheKeyboardInTheEmailField) {
  quorvel_app::testing::FakeEngine fake;
  auto mainQueue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
  auto work = std::make_shared<quorvel_app::testing::ManualWorkQueue>();
  auto clock = std::make_shared<quorvel_app::testing::FakeClock>();
  auto engine = fake.open(mainQueue);
  // The login state is in place before router->show(), because the field expected to have the
  // focus belongs to that page.
  fake.replyData("account.state", stateJson("login"));
  auto router = std::make_shared<WindowRouter>(engine, *mainQueue);
  auto registry = std::make_shared<shell_views::WindowRegistry>();
  registerAccountWindow(*registry, {work, mainQueue, clock, std::make_shared<account::testing::FakeClipboard>()});
  router->setFactory(registry);
  router->show(AppWindow::account);
  // A result can pass from the work queue to the main queue and on into widget events, and may
  // start further work, so one pass may not be enough. Five rounds is a fixed limit, not a check
  // that the queues are empty.
  for (int round = 0; round < 5; ++round) {
    work->runAll();
    mainQueue->runAll();
    QApplication::processEvents();
  }
  // The cast gives null both when there is no window and when it is of another kind, so the
  // assertion covers both before widget() is used.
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

// Presses Return once per table row and compares the resulting engine call with the row. The
// address is typed with a space at either end and expected without them, so trimming is checked as
// well. With password sign-in, Return in the address field and in the password field must lead to
// the same call.
TEST_F(AccountKeyboard, ReturnInAFieldDoesWhatTheFormsButtonDoes) {
  struct Case {
    const char* name;
    bool usePassword;
    const char* field;  // where Return is pressed, after the fields are filled
    const char* call;
    // Compared as a whole, so an extra or missing key fails the row too.
    json params;
  };
  const Case cases[] = {
      {"address, code sign-in",
       false,
       "account.login.email",
       "account.login.send_code",
       {{"email", "li.lei@example.com"}}},
      {"address, password sign-in",
       true,
       "account.login.email",
       "account.login.password",
       {{"email", "li.lei@example.com"}, {"password", "correct horse"}}},
      {"password",
       true,
       "account.login.password",
       "account.login.password",
       {{"email", "li.lei@example.com"}, {"password", "correct horse"}}},
  };
  fake.replyData("account.login.send_code", {{"resend_seconds", 60}});
  // A refusal is enough here: the test checks that the call is made and what it carries, not that
  // sign-in succeeds.
  fake.replyError("account.login.password", "invalid_argument", "登录密码不正确");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showState("login");
    activate();
    model->usePassword.set(c.usePassword);
    type("account.login.email", " li.lei@example.com ");
    if (c.usePassword) type("account.login.password", "correct horse");
    // Calls from earlier rows stay recorded, and two rows expect account.login.password. For the
    // last row `before` is 1, so the size must be 2: exactly one new call.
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

// After Return in the address field the test does not look up the code field; it types into
// whatever widget has the focus. It can pass only if the window moved the focus there itself.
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

// Qt takes the focus away from a widget that becomes disabled, and this button is disabled while
// its call runs. The window therefore has to give the focus back after the failure, which the last
// checks verify.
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
  // Lets the answer in. Called before the check above, it could end the disabled phase unseen.
  settle();
  ASSERT_EQ(fake.callsOf("account.login.send_code").size(), 1u);
  ASSERT_TRUE(shown("account.info"));
  EXPECT_EQ(focusedName(), "account.login.sendCode");
  EXPECT_TRUE(kit::hasKeyboardFocus(send)) << "no ring";
  screenshot("login-send-failed-by-keyboard");
}

// Each page shows with the keyboard where its first thing is typed; Tab walks every control of the page and comes
// back, each stop drawing its ring.
TEST_F(AccountKeyboard, TabReachesEveryControlOfEachPageWithItsRing) {
  fake.replyData("account.overview", {{"devices", json::array()}, {"space", nullptr}});
  struct Page {
    const char* name;
    const char* opensIn;  // the page's first field, else its first control
  };
  const Page pages[] = {{"login", "account.login.email"},
                        {"setup", "account.setup.password"},
                        {"unlock", "account.unlock.password"},
                        {"overview", "account.overview.syncNow"}};
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    showState(page.name);
    activate();
    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr) << "the page opens with the keyboard nowhere";
    EXPECT_EQ(start->objectName().toStdString(), page.opensIn);
    EXPECT_TRUE(kit::hasKeyboardFocus(start));
    // Holds the widgets Tab stopped at, the start included. If Tab does not move at all, the walk
    // ends at its first stop and the loop further down reports the other controls as unreached.
    std::set<QWidget*> reached{start};
    // The limit ends a walk caught in a circle that leaves out the start. Such a circle shows up
    // as widgets reached twice and then as a failure to come back.
    for (int stop = 0; stop < 100; ++stop) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "the keyboard went nowhere";
      if (focus == start) break;
      EXPECT_TRUE(kit::hasKeyboardFocus(focus)) << focus->objectName().toStdString() << " shows no ring";
      EXPECT_TRUE(reached.insert(focus).second) << focus->objectName().toStdString() << " reached twice";
    }
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab did not come back";
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      // Skips what Tab cannot stop at: widgets without the tab bit in their focus policy, disabled
      // ones such as the submit button of an empty unlock form, and those hidden within the
      // window.
      if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(window.get()))
        continue;
      EXPECT_TRUE(reached.contains(widget))
          << widget->objectName().toStdString() << " (" << widget->metaObject()->className() << ") is never reached";
    }
    screenshot(std::string("keyboard-walk-") + page.name);
  }
}

}  // namespace
}  // namespace quorvel_app::account_views::testing
