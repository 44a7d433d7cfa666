/*
 * Sends a D-Bus method call and blocks the calling thread until the reply or the time-out. The
 * ownership query uses the same bounded call, so a bus that fails to answer reads as no owner.
 */
#include "bus_calls.hpp"

#include "quorvel_app/platform/input_method_ports.hpp"

namespace quorvel_app::platform {

std::optional<QDBusMessage> callWithTimeout(QDBusConnection& bus, const QDBusMessage& call) {
  QDBusMessage reply = bus.call(call, QDBus::Block, kInputMethodCallTimeoutMs);
  // An error reply and an expired wait both come back as a message of another type.
  if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
  return reply;
}

bool hasOwner(QDBusConnection& bus, const QString& name) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << name;
  const auto reply = callWithTimeout(bus, call);
  return reply && !reply->arguments().isEmpty() && reply->arguments().first().toBool();
}

}  // namespace quorvel_app::platform
