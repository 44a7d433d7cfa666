// Showing a folder in the file manager never waits for the file manager: the call goes out and the windows go on;
// only a refusal falls back to opening the folder's parent. Runs against a private session bus with a stand-in
// file manager that answers when the test tells it to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>

#include <mutex>
#include <optional>
#include <vector>

#include "quorvel_app/review_views/qt_window_desktop.hpp"

namespace quorvel_app::review_views {
namespace {

// The file manager's object: keeps each call unanswered until the test answers it. Qt may call it on its D-Bus
// thread.
class SlowFileManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.member() != QStringLiteral("ShowItems")) return false;
    message.setDelayedReply(true);
    std::lock_guard lock(mutex_);
    held_ = message;
    return true;
  }
  std::optional<QDBusMessage> held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<QDBusMessage> held_;
};

// Records what QDesktopServices was asked to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url); }
  std::vector<QUrl> urls;
};

template <class Done>
bool spinUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(RevealFolder, TheFileManagerIsAskedWithoutWaitingAndARefusalOpensTheParent) {
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForReadyRead(5000)) << "dbus-daemon did not start";
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  {
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("file-manager"));
    ASSERT_TRUE(service.isConnected());
    SlowFileManager manager;
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    QtWindowDesktop desktop{nullptr};
    desktop.revealFolder("/home/lin/Downloads/quorvel-exports");
    EXPECT_TRUE(opened.urls.empty()) << "returned before the file manager answered, without a fallback";
    ASSERT_TRUE(spinUntil([&] { return manager.held().has_value(); }));
    QApplication::processEvents();
    EXPECT_TRUE(opened.urls.empty()) << "no fallback while the file manager has not answered";

    service.send(
        manager.held()->createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no")));
    ASSERT_TRUE(spinUntil([&] { return !opened.urls.empty(); }));
    EXPECT_EQ(opened.urls.front(), QUrl::fromLocalFile(QStringLiteral("/home/lin/Downloads")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
  bus.kill();
  bus.waitForFinished();
}

}  // namespace
}  // namespace quorvel_app::review_views

#include "reveal_folder_test.moc"
