/*
 * Drives the account window through a WindowRouter whose registry builds it, over a scripted
 * engine instead of a real one. Engine calls wait in a hand-driven work queue, so a test decides
 * when they run: settle() pumps both queues together with Qt's events. The tests show the window,
 * settle, act on it by notification, close or cloud join, then read the outcome from the model or
 * from the fake engine's call log. That log accumulates over a test, so the counts are totals.
 */
#include <QApplication>
#include "quorvel_app/kit/confirmation.hpp"

#include <gtest/gtest.h>

#include "quorvel_app/account/testing/fake_clipboard.hpp"
#include "quorvel_app/account_views/account_window.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/sync_status.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell_views/placeholder_window.hpp"
#include "support/view_fixture.hpp"

namespace quorvel_app::account_views::testing {
namespace {

class AccountWindowTest : public ::testing::Test {
 protected:
  AccountWindowTest() {
    mainQueue = std::make_shared<quorvel_app::testing::ManualMainQueue>();
    engine = fake.open(mainQueue);
    router = std::make_shared<WindowRouter>(engine, *mainQueue);
    registry = std::make_shared<shell_views::WindowRegistry>();
    // Registration has to precede any show(), because the router gets its windows from this
    // registry.
    registerAccountWindow(*registry, {work, mainQueue, clock, std::make_shared<account::testing::FakeClipboard>()});
    router->setFactory(registry);
    // Scripted up front, as opening the window already asks for account.state.
    fake.replyData("account.state", stateJson("setup"));
    fake.replyOk("account.recovery.discard");
  }

  // Runs until a round finds both queues empty, but never fewer than three rounds, since Qt events
  // handled in one round can queue work for the next. With idle queues, rounds 0 and 1 go on
  // regardless and round 2 breaks. The cap of 20 ends a test whose queues keep refilling.
  void settle() {
    for (int round = 0; round < 20; ++round) {
      const auto ran = work->runAll() + mainQueue->runAll();
      QApplication::processEvents();
      if (ran == 0 && round > 1) break;
    }
  }
  // Null both when the router has no account window and when the window is of another type.
  QWidget* widget() {
    auto* window = dynamic_cast<shell_views::RoutedWidgetWindow*>(router->window(AppWindow::account));
    return window ? &window->widget() : nullptr;
  }
  // Finds the view by its C++ type, not by object name. Call it only while the window is open,
  // because widget() is dereferenced unchecked.
  AccountView* view() {
    for (auto* child : widget()->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<AccountView*>(child)) return v;
    return nullptr;
  }

  quorvel_app::testing::FakeEngine fake;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> mainQueue;
  // Initialized here, unlike mainQueue, so it exists before the constructor body hands it to the
  // registration.
  std::shared_ptr<quorvel_app::testing::ManualWorkQueue> work =
      std::make_shared<quorvel_app::testing::ManualWorkQueue>();
  std::shared_ptr<quorvel_app::testing::FakeClock> clock = std::make_shared<quorvel_app::testing::FakeClock>();
  std::shared_ptr<Engine> engine;
  std::shared_ptr<WindowRouter> router;
  std::shared_ptr<shell_views::WindowRegistry> registry;
};

TEST_F(AccountWindowTest, OpensWithAFreshStateAndFollowsTheNotifications) {
  router->show(AppWindow::account);
  settle();
  ASSERT_NE(widget(), nullptr);
  EXPECT_TRUE(widget()->windowTitle().endsWith(QStringLiteral(" · 账户与同步")));
  EXPECT_EQ(widget()->objectName(), QStringLiteral("account.window"));
  EXPECT_EQ(fake.callsOf("account.state").size(), 1u);
  EXPECT_EQ(view()->model().page(), account::AccountPage::setup);

  NotificationCenter::shared().post(notification::accountChanged);
  settle();
  // The count going from 1 to 2 shows that the notification caused exactly one new fetch.
  EXPECT_EQ(fake.callsOf("account.state").size(), 2u);
  SyncStatus status;
  status.text = "正在同步…";
  status.running = true;
  NotificationCenter::shared().post(notification::syncStatus, status);
  // A payload of the wrong type must leave the last good status in place. No settle() follows, so
  // both posts have to take effect before post() returns.
  NotificationCenter::shared().post(notification::syncStatus, std::string("not a status"));
  EXPECT_EQ(view()->model().status()->text, "正在同步…");
}

TEST_F(AccountWindowTest, CloseAsksWhileTheKeyIsUnconfirmedThenDiscardsIt) {
  router->show(AppWindow::account);
  settle();
  // A shared reference keeps the model alive after the window is gone, so its cleared secrets can
  // still be checked.
  auto model = view()->model().shared_from_this();
  model->recovery.set(account::RecoveryKey{"AAAA-BBBB", {1, 2, 3, 4}, "第 1、2、3、4 组"});
  model->unlockPassword.set("secret");
  // An unconfirmed key alone holds nothing; the hold starts with the attempt to close.
  EXPECT_FALSE(router->window(AppWindow::account)->isHoldingClose());
  widget()->close();
  settle();
  ASSERT_TRUE(router->isOpen(AppWindow::account));
  EXPECT_TRUE(router->window(AppWindow::account)->isHoldingClose());
  auto* dialog = view()->confirmDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QAbstractButton*>("account.confirm.primary")->click();
  settle();
  EXPECT_FALSE(router->isOpen(AppWindow::account));
  EXPECT_FALSE(model->recovery());
  EXPECT_TRUE(model->unlockPassword().empty());
  EXPECT_TRUE(model->isClosed());
  // Exactly one discard: confirming the dialog closes the window a second time, and that must not
  // repeat the call.
  EXPECT_EQ(fake.callsOf("account.recovery.discard").size(), 1u);

  // Notifications after the close reach nothing.
  const auto before = fake.callsOf("account.state").size();
  NotificationCenter::shared().post(notification::accountChanged);
  settle();
  EXPECT_EQ(fake.callsOf("account.state").size(), before);
}

// Nothing is held while an engine call is in flight: a close then closes at once, and the late reply reopens nothing.
TEST_F(AccountWindowTest, ACloseWhileACallIsInFlightClosesAtOnce) {
  struct Case {
    const char* name;
    bool firstCallDone;  // else the first state call is still queued
  };
  // The queued case must come first: its check for an empty account.state log would fail after a
  // pass that had let the call through.
  for (const Case& c : {Case{"first state call", false}, Case{"sending the code", true}}) {
    SCOPED_TRACE(c.name);
    router->show(AppWindow::account);
    if (c.firstCallDone) {
      settle();
      auto& model = view()->model();
      model.email.set("e2e@example.com");
      model.sendCode();
      ASSERT_TRUE(model.busy());
    } else {
      // Only the main queue is pumped here, so the state call stays in the work queue.
      mainQueue->runAll();
      QApplication::processEvents();
      ASSERT_TRUE(fake.callsOf("account.state").empty());
    }
    ASSERT_GT(work->pending(), 0u);
    auto model = view()->model().shared_from_this();
    widget()->close();
    // Checked before settle(), so a close that waited for the pending call would fail. The second
    // check, after settle() has run that call, covers the late reply.
    EXPECT_FALSE(router->isOpen(AppWindow::account));
    EXPECT_TRUE(model->isClosed());
    settle();
    EXPECT_FALSE(router->isOpen(AppWindow::account));
  }
}

TEST_F(AccountWindowTest, CloudJoinReachesTheOpenWindowAndBadOnesAreDropped) {
  router->show(AppWindow::account);
  settle();
  auto& model = view()->model();
  // This message has no state with it, and the model must show no notice for it.
  deliverCloudJoin(nlohmann::json{{"joined", true}});
  EXPECT_FALSE(model.info());
  deliverCloudJoin(nlohmann::json{{"joined", false}, {"state", stateJson("overview")}, {"join_error", "被拒绝"}});
  ASSERT_TRUE(model.info());
  EXPECT_EQ(model.info()->title, "命令已恢复，但没能开通同步");
}

}  // namespace
}  // namespace quorvel_app::account_views::testing
