#pragma once
// Blocking D-Bus calls that give up after the input-method time-out.

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

namespace quorvel_app::platform {

// The reply, or nothing when the call failed or did not answer in time.
std::optional<QDBusMessage> callWithTimeout(QDBusConnection& bus, const QDBusMessage& call);

// Whether some connection owns `name` on the bus.
bool hasOwner(QDBusConnection& bus, const QString& name);

}  // namespace quorvel_app::platform
