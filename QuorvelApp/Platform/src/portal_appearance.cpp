/*
 * Follows the desktop portal's color-scheme setting and keeps it as an optional bool: dark, light
 * or no preference. The constructor subscribes to SettingChanged, then asks for the current value
 * without blocking, through ReadOne and, if that fails, Read. Replies and signals both end in
 * take, which decodes the value and calls onChange_ when the result differs from the stored one.
 * Without a session bus none of this starts.
 */
#include "quorvel_app/platform/portal_appearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quorvel_app::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 1000;
constexpr uint kPrefersDark = 1;
constexpr uint kPrefersLight = 2;

// Read answers the value inside one more variant than ReadOne does; both are unwrapped here.
QVariant unwrapped(QVariant value) {
  // A loop, so a value that arrives bare, wrapped once or wrapped twice comes out the same.
  while (value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  return value;
}

QDBusMessage readCall(const QString& method) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call << kNamespace << kKey;
  return call;
}

}  // namespace

std::optional<bool> prefersDarkFromColorScheme(const QVariant& value) {
  bool isNumber = false;
  const uint scheme = unwrapped(value).toUInt(&isNumber);
  if (!isNumber) return std::nullopt;
  if (scheme == kPrefersDark) return true;
  if (scheme == kPrefersLight) return false;
  // 0 or an unknown number means no preference, the same result as a value that is not a number.
  return std::nullopt;
}

PortalAppearance::PortalAppearance(std::function<void()> onChange, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // The signal's value is a variant; Qt delivers only registered types.
  qRegisterMetaType<QDBusVariant>();
  // Subscribed before the first read, so a change made while the read is under way is not missed.
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  // ReadOne first; portals older than it know only Read.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(readCall(QStringLiteral("ReadOne")), kReadTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher* done) mutable {
    done->deleteLater();
    const QDBusMessage reply = done->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      take(reply.arguments().first());
      return;
    }
    // Reached on any error reply, a timeout included. If Read fails as well, prefersDark_ keeps
    // its value.
    auto* fallback = new QDBusPendingCallWatcher(bus.asyncCall(readCall(QStringLiteral("Read")), kReadTimeoutMs), this);
    connect(fallback, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* old) {
      old->deleteLater();
      const QDBusMessage answer = old->reply();
      if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
        take(answer.arguments().first());
    });
  });
}

void PortalAppearance::onSettingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
  // The portal sends this signal for other settings too.
  if (space == kNamespace && key == kKey) take(value.variant());
}

void PortalAppearance::take(const QVariant& value) {
  const std::optional<bool> dark = prefersDarkFromColorScheme(value);
  // If the read and a signal both bring 1, the second finds true already stored and onChange_ is
  // not called again.
  if (dark == prefersDark_) return;
  // Stored before the callback, so onChange_ can already see the new value.
  prefersDark_ = dark;
  if (onChange_) onChange_();
}

}  // namespace quorvel_app::platform
