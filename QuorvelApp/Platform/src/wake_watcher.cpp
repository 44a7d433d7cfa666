/*
 * Calls back after the machine wakes, using the PrepareForSleep signal that logind sends on the
 * system bus with true before sleep and false after it. Without a system bus nothing is connected,
 * and construction still succeeds.
 */
#include "quorvel_app/platform/wake_watcher.hpp"

#include <QDBusConnection>

namespace quorvel_app::platform {

WakeWatcher::WakeWatcher(std::function<void()> onWake, QObject* parent) : QObject(parent), onWake_(std::move(onWake)) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  watching_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool)));
}

void WakeWatcher::prepareForSleep(bool sleeping) {
  if (!sleeping && onWake_) onWake_();
}

void WakeWatcher::onPrepareForSleep(bool sleeping) { prepareForSleep(sleeping); }

}  // namespace quorvel_app::platform
