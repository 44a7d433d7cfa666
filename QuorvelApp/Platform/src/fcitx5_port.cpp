// fcitx5's controller acts on the input context it last saw focused, and unless its "ShareInputState" is "All" each
// window keeps its own input state. Showing the panel moves the keyboard to it, but the panel's input context tells
// fcitx5 so over the Qt front end's own connection, later than the switch would call: so the switch first waits
// until fcitx5 lists one of this program's input contexts as focused.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

#include "bus_calls.hpp"
#include "quorvel_app/platform/input_method_ports.hpp"

namespace quorvel_app::platform {
namespace {

constexpr int kStateActive = 2;
const char* const kActive = "active";
const char* const kInactive = "inactive";
// The Qt front end opens the panel's input context when the panel first takes the keyboard, and focuses it once
// fcitx5 has answered: about 180 ms after the hot key the first time, 80 ms later on, longer under load. A program
// whose Qt does not use fcitx5 never shows up (its keys never pass through fcitx5), and then the switch acts, after
// this wait, on the window fcitx5 has focused.
constexpr int kPanelFocusWaitMs = 2000;
constexpr int kPanelFocusPollMs = 10;

// The value of `key` in a configuration section fcitx5 sends: a{sv}, whose sections are a{sv} again.
QVariant entry(const QVariant& section, const QString& key) {
  if (!section.canConvert<QDBusArgument>()) return {};
  QVariantMap values;
  section.value<QDBusArgument>() >> values;
  return values.value(key);
}

class Fcitx5Port final : public InputMethodPort {
 public:
  explicit Fcitx5Port(QDBusConnection bus)
      : bus_(std::move(bus)),
        // What the Qt front end names this program when it opens an input context.
        focusedHere_(QStringLiteral("program:") + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                     QStringLiteral(" ")) {}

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

  // fcitx5 lists its input contexts in DebugInfo, one a line: "IC [uuid] program:NAME frontend:… focus:1".
  bool awaitPanelFocus() override {
    QElapsedTimer waited;
    waited.start();
    while (true) {
      const auto reply = call(QStringLiteral("DebugInfo"));
      if (!reply || reply->arguments().isEmpty()) return false;
      const QStringList contexts = reply->arguments().first().toString().split(QLatin1Char('\n'));
      for (const QString& context : contexts) {
        if (context.contains(focusedHere_) && context.trimmed().endsWith(QStringLiteral(" focus:1"))) return true;
      }
      if (waited.elapsed() >= kPanelFocusWaitMs) return false;
      QThread::msleep(kPanelFocusPollMs);
    }
  }

  // An unreadable setting counts as shared: acting on the focused window is then what fcitx5 itself does.
  bool sharesSourceAcrossWindows() override {
    QDBusMessage request = method(QStringLiteral("GetConfig"));
    request << QStringLiteral("fcitx://config/global");
    const auto reply = callWithTimeout(bus_, request);
    if (!reply || reply->arguments().isEmpty()) return true;
    const QVariant global = reply->arguments().first().value<QDBusVariant>().variant();
    const QVariant share = entry(entry(global, QStringLiteral("Behavior")), QStringLiteral("ShareInputState"));
    return !share.isValid() || share.toString() == QStringLiteral("All");
  }

 private:
  static QDBusMessage method(const QString& name) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                          QStringLiteral("org.fcitx.Fcitx.Controller1"), name);
  }
  std::optional<QDBusMessage> call(const QString& name) { return callWithTimeout(bus_, method(name)); }

  QDBusConnection bus_;
  QString focusedHere_;
};

}  // namespace

std::unique_ptr<InputMethodPort> connectFcitx5() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !hasOwner(bus, QStringLiteral("org.fcitx.Fcitx5"))) return nullptr;
  return std::make_unique<Fcitx5Port>(bus);
}

}  // namespace quorvel_app::platform
