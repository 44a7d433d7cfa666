// The panel's focus as fcitx5 lists it, against a stand-in fcitx5 on a private session bus. fcitx5 can take away
// the focus the Qt front end gave the panel's input context (it reads the context's move into the display's group,
// or the user's window's own focus change, after the focus); the stand-in keeps the context unfocused until the
// front end announces the focus once more.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>

#include "quorvel_app/desktop_testing/skip_or_fail.hpp"
#include "quorvel_app/platform/input_method_ports.hpp"

namespace quorvel_app::platform {
namespace {

// fcitx5's controller, as far as the wait reads it: DebugInfo lists this program's input context in the X display's
// group, focused or not, beside an xterm's.
class StandInFcitx5 : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("DebugInfo")) return false;
    if (!listsContexts) {
      connection.send(message.createReply(QStringLiteral("Addons: 42 loaded\n")));
      return true;
    }
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString info = QStringLiteral("Group [x11::0] has 2 InputContext(s)\n");
    if (panelListed) {
      info += QStringLiteral("  IC [6d1f] program:%1 frontend:dbus cap:6000800072 focus:%2\n")
                  .arg(program, panelFocused ? QStringLiteral("1") : QStringLiteral("0"));
    }
    info += QStringLiteral(
        "  IC [9a04] program:xterm frontend:xim cap:4000000000 focus:0\n"
        "Input Context without group\n");
    connection.send(message.createReply(info));
    return true;
  }

  std::atomic<bool> listsContexts = true;
  std::atomic<bool> panelListed = true;
  std::atomic<bool> panelFocused = false;
};

class Fcitx5PortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new QProcess;
    bus_->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_->waitForReadyRead(5000)) return;
    const QString address = QString::fromUtf8(bus_->readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // Answered on a thread of its own: the port's calls block the test's thread.
    serviceThread_ = new QThread;
    serviceThread_->start();
    fcitx5_ = new StandInFcitx5;
    fcitx5_->moveToThread(serviceThread_);
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("fcitx5"));
    service.registerVirtualObject(QStringLiteral("/controller"), fcitx5_);
    service.registerService(QStringLiteral("org.fcitx.Fcitx5"));
  }
  void SetUp() override {
    if (!fcitx5_) QUORVEL_SKIP_OR_FAIL_IN_CI("dbus-daemon did not start");
  }
  static void TearDownTestSuite() {
    QDBusConnection::disconnectFromBus(QStringLiteral("fcitx5"));
    if (serviceThread_) {
      serviceThread_->quit();
      serviceThread_->wait();
    }
    delete fcitx5_;
    delete serviceThread_;
    bus_->kill();
    bus_->waitForFinished();
    delete bus_;
  }

  static inline QProcess* bus_ = nullptr;
  static inline QThread* serviceThread_ = nullptr;
  static inline StandInFcitx5* fcitx5_ = nullptr;
};

struct PanelCase {
  const char* name;
  bool listsContexts;
  bool listed;
  bool focused;
  bool focusComesWithAnAnnouncement;
  PanelFocus expectFocus;
  bool expectAnnouncement;
};

TEST_F(Fcitx5PortTest, ThePanelsContextCountsOnceFocusedAndOneLeftUnfocusedIsAnnouncedAgain) {
  const PanelCase cases[] = {
      {"focused at once", true, true, true, false, PanelFocus::seen, false},
      {"focus taken away by fcitx5", true, true, false, true, PanelFocus::seen, true},
      // A program whose Qt does not use fcitx5: nothing to announce, and after the wait the switch acts anyway.
      {"never listed", true, false, false, false, PanelFocus::notSeen, false},
      // An fcitx5 whose DebugInfo() is no list of input contexts: the switch acts at once.
      {"no list of input contexts", false, false, false, false, PanelFocus::unreadable, false},
  };
  for (const PanelCase& panel : cases) {
    SCOPED_TRACE(panel.name);
    fcitx5_->listsContexts = panel.listsContexts;
    fcitx5_->panelListed = panel.listed;
    fcitx5_->panelFocused = panel.focused;
    int announcements = 0;
    const std::unique_ptr<InputMethodPort> port = connectFcitx5([&] {
      ++announcements;
      if (panel.focusComesWithAnAnnouncement) fcitx5_->panelFocused = true;
    });
    ASSERT_NE(port, nullptr) << "no fcitx5 on the test's bus";
    EXPECT_EQ(port->awaitPanelFocus(), panel.expectFocus);
    EXPECT_EQ(announcements > 0, panel.expectAnnouncement) << announcements;
  }
}

// The window the user came from hands its focus on late (its focus events from the hot key's grab), and fcitx5
// moves the focus there and away: the panel's context, focused a moment ago, is left unfocused.
TEST_F(Fcitx5PortTest, AFocusTakenAwayAfterTheShowIsAnnouncedAgainWhileThePanelSettles) {
  fcitx5_->listsContexts = true;
  fcitx5_->panelListed = true;
  fcitx5_->panelFocused = true;
  int announcements = 0;
  const std::unique_ptr<InputMethodPort> port = connectFcitx5([&] {
    ++announcements;
    fcitx5_->panelFocused = true;
  });
  ASSERT_NE(port, nullptr) << "no fcitx5 on the test's bus";
  ASSERT_EQ(port->awaitPanelFocus(), PanelFocus::seen);
  fcitx5_->panelFocused = false;
  for (int look = 0; look < 20 && announcements == 0; ++look) {
    port->holdPanelFocus();
    QThread::msleep(20);
  }
  EXPECT_EQ(announcements, 1);
  EXPECT_TRUE(fcitx5_->panelFocused);
  port->holdPanelFocus();
  EXPECT_EQ(announcements, 1) << "announced again while fcitx5 lists the panel focused";
}

}  // namespace
}  // namespace quorvel_app::platform
