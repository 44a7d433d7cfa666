#include <QDBusConnection>
#include <QDBusMessage>

#include "quorvel_app/platform/input_method_ports.hpp"
#include "bus_calls.hpp"

namespace quorvel_app::platform {
namespace {

constexpr int kStateActive = 2;
const char* const kActive = "active";
const char* const kInactive = "inactive";

class Fcitx5Port final : public InputMethodPort {
 public:
  explicit Fcitx5Port(QDBusConnection bus) : bus_(std::move(bus)) {}

  std::optional<InputSource> current() override {
    const auto reply = call(QStringLiteral("State"));
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    bool isNumber = false;
    const int state = reply->arguments().first().toInt(&isNumber);
    if (!isNumber) return std::nullopt;
    if (state == kStateActive) return InputSource{kActive, false};
    return InputSource{kInactive, true};
  }

  std::optional<InputSource> asciiSource() override { return InputSource{kInactive, true}; }

  bool select(const InputSource& source) override {
    return call(source.id == kActive ? QStringLiteral("Activate") : QStringLiteral("Deactivate")).has_value();
  }

 private:
  std::optional<QDBusMessage> call(const QString& method) {
    return callWithTimeout(bus_, QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"),
                                                                QStringLiteral("/controller"),
                                                                QStringLiteral("org.fcitx.Fcitx.Controller1"), method));
  }

  QDBusConnection bus_;
};

}  // namespace

std::unique_ptr<InputMethodPort> connectFcitx5() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !hasOwner(bus, QStringLiteral("org.fcitx.Fcitx5"))) return nullptr;
  return std::make_unique<Fcitx5Port>(bus);
}

}  // namespace quorvel_app::platform
