/*
 * Finds the IBus daemon's own bus, connects to it, and reads or sets its global engine as an input
 * source. connectInputMethod tries fcitx5 first and falls back to connectIbus, which takes the
 * address from ibusAddress and hands out a port only if hasOwner confirms the service. The port
 * keeps that connection and the preloaded engine names, from which it picks the layout to switch
 * to. A call without a usable reply becomes an empty result or false.
 */
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QVariantMap>

#include "bus_calls.hpp"
#include "quorvel_app/platform/input_method_ports.hpp"

namespace quorvel_app::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.IBus");
const QString kConnectionName = QStringLiteral("quorvel-ibus");
constexpr int kAddressToolTimeoutMs = 1000;

// "xkb:us::eng" counts as a layout, "libpinyin" does not.
bool isLayoutEngine(const std::string& name) { return name.starts_with("xkb:"); }

// IBUS_ADDRESS, else the address `ibus address` prints for this display; "" when IBus is not running.
QString ibusAddress() {
  QString address = qEnvironmentVariable("IBUS_ADDRESS");
  if (address.isEmpty()) {
    QProcess tool;
    tool.start(QStringLiteral("ibus"), {QStringLiteral("address")});
    // False after a timeout and also when the tool could not be started, so a missing `ibus`
    // command ends as an empty address.
    if (tool.waitForFinished(kAddressToolTimeoutMs) && tool.exitCode() == 0) {
      address = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    } else {
      tool.kill();
      // Lets the killed process end before tool is destroyed.
      tool.waitForFinished(kAddressToolTimeoutMs);
    }
  }
  // "(null)" and the like mean no daemon: an address always names its transport.
  return address.contains(QLatin1Char(':')) ? address : QString();
}

// The engine name of the IBusEngineDesc that GetGlobalEngine answers: a variant holding the serialised object,
// (type name, attachments, name, …).
std::optional<std::string> engineName(const QDBusMessage& reply) {
  if (reply.arguments().isEmpty()) return std::nullopt;
  const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  if (!value.canConvert<QDBusArgument>()) return std::nullopt;
  // Const picks the reading overloads of QDBusArgument; on a non-const object beginStructure would
  // start writing.
  const QDBusArgument description = value.value<QDBusArgument>();
  if (description.currentType() != QDBusArgument::StructureType) return std::nullopt;
  QString typeName;
  QVariantMap attachments;
  QString name;
  description.beginStructure();
  // Fields come out in wire order, so the type name and attachments are read just to reach the
  // name.
  description >> typeName >> attachments >> name;
  description.endStructure();  // the rest of the description is not needed; ending frees the reader
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

class IbusPort final : public InputMethodPort {
 public:
  IbusPort(QDBusConnection bus, std::vector<std::string> preloaded)
      : bus_(std::move(bus)), preloaded_(std::move(preloaded)) {}
  ~IbusPort() override { QDBusConnection::disconnectFromBus(kConnectionName); }

  std::optional<InputSource> current() override {
    const auto reply = callWithTimeout(bus_, method(QStringLiteral("GetGlobalEngine")));
    if (!reply) return std::nullopt;
    auto name = engineName(*reply);
    if (!name) return std::nullopt;
    return InputSource{*name, isLayoutEngine(*name)};
  }

  std::optional<InputSource> asciiSource() override {
    // Preload order decides: from libpinyin, xkb:de::ger, xkb:us::eng the result is xkb:de::ger.
    for (const auto& engine : preloaded_) {
      if (isLayoutEngine(engine)) return InputSource{engine, true};
    }
    return std::nullopt;
  }

  bool select(const InputSource& source) override {
    QDBusMessage call = method(QStringLiteral("SetGlobalEngine"));
    call << QString::fromStdString(source.id);
    return callWithTimeout(bus_, call).has_value();
  }

 private:
  static QDBusMessage method(const QString& name) {
    return QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/IBus"), kService, name);
  }

  QDBusConnection bus_;
  std::vector<std::string> preloaded_;
};

}  // namespace

std::unique_ptr<InputMethodPort> connectIbus(std::vector<std::string> preloaded) {
  const QString address = ibusAddress();
  if (address.isEmpty()) return nullptr;
  // connectToBus hands back an existing connection of the same name whatever the address, so an
  // old one is dropped first. The name is shared: an earlier port must be destroyed before this
  // runs, or its destructor would cut the new connection.
  QDBusConnection::disconnectFromBus(kConnectionName);
  QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
  if (!bus.isConnected() || !hasOwner(bus, kService)) {
    QDBusConnection::disconnectFromBus(kConnectionName);
    return nullptr;
  }
  return std::make_unique<IbusPort>(bus, std::move(preloaded));
}

std::unique_ptr<InputMethodPort> connectInputMethod(std::function<void()> reannounceFocus) {
  // The preloaded engines are read just when connectFcitx5 returns null.
  if (auto fcitx5 = connectFcitx5(std::move(reannounceFocus))) return fcitx5;
  return connectIbus(ibusPreloadedEngines());
}

}  // namespace quorvel_app::platform
