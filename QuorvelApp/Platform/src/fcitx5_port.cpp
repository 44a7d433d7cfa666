// fcitx5's controller acts on the input context it last saw focused, and unless its "ShareInputState" is "All" each
// window keeps its own input state. Showing the panel moves the keyboard to it, but the panel's input context tells
// fcitx5 so over the Qt front end's own connection, later than the switch would call: so the switch first waits
// until fcitx5 lists one of this program's input contexts as focused.
// On X the front end puts a new context into the display's focus group with an X message and focuses it over D-Bus,
// and the window the user came from hears of the hot key's grab as a focus change of its own. fcitx5 reads these
// apart, so a later one can take the panel's focus away again, and the context then stays unfocused until the next
// key. So where fcitx5 keeps a group for the display only a focus inside a group counts, and for a while after each
// show a context left unfocused there has the front end announce its focus again.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

#include "bus_calls.hpp"
#include "quorvel_app/platform/fcitx5_input_contexts.hpp"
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
// fcitx5 lists a context focused within some 20 ms of listing it unfocused, unless it lost the focus: one unfocused
// this long is announced again (and again after as long), which does no harm to a focus that was only late.
constexpr int kReannounceAfterMs = 100;

// The value of `key` in a configuration section fcitx5 sends: a{sv}, whose sections are a{sv} again.
QVariant entry(const QVariant& section, const QString& key) {
  if (!section.canConvert<QDBusArgument>()) return {};
  QVariantMap values;
  section.value<QDBusArgument>() >> values;
  return values.value(key);
}

class Fcitx5Port final : public InputMethodPort {
 public:
  Fcitx5Port(QDBusConnection bus, std::function<void()> reannounceFocus)
      : bus_(std::move(bus)),
        reannounceFocus_(std::move(reannounceFocus)),
        movedIntoGroup_(QGuiApplication::platformName() == QStringLiteral("xcb")),
        // What the Qt front end names this program when it opens an input context.
        program_(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString()) {
    sinceStart_.start();
  }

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

  PanelFocus awaitPanelFocus() override {
    QElapsedTimer waited;
    waited.start();
    unfocusedSince_.reset();
    while (true) {
      const auto panel = lookAtPanel();
      if (!panel) return PanelFocus::notSeen;
      if (*panel == ContextFocus::focused) return PanelFocus::seen;
      if (*panel == ContextFocus::unreadable) return PanelFocus::unreadable;
      if (waited.elapsed() >= kPanelFocusWaitMs) return PanelFocus::notSeen;
      QThread::msleep(kPanelFocusPollMs);
    }
  }

  void holdPanelFocus() override { lookAtPanel(); }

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
  // Where fcitx5 has the panel's context, nothing when it does not answer. A context left unfocused has its focus
  // announced again.
  std::optional<ContextFocus> lookAtPanel() {
    const auto reply = call(QStringLiteral("DebugInfo"));
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    const ContextFocus panel =
        fcitx5ContextFocus(reply->arguments().first().toString().toStdString(), program_, movedIntoGroup_);
    if (panel != ContextFocus::unfocused) {
      unfocusedSince_.reset();
    } else if (!unfocusedSince_) {
      unfocusedSince_ = sinceStart_.elapsed();
    } else if (sinceStart_.elapsed() - *unfocusedSince_ >= kReannounceAfterMs) {
      reannounceFocus_();
      unfocusedSince_ = sinceStart_.elapsed();
    }
    return panel;
  }

  static QDBusMessage method(const QString& name) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                                          QStringLiteral("org.fcitx.Fcitx.Controller1"), name);
  }
  std::optional<QDBusMessage> call(const QString& name) { return callWithTimeout(bus_, method(name)); }

  QDBusConnection bus_;
  std::function<void()> reannounceFocus_;
  // Whether the front end moves its contexts into the X display's focus group.
  bool movedIntoGroup_;
  std::string program_;
  QElapsedTimer sinceStart_;
  // Since when, on sinceStart_, fcitx5 has listed the panel's context unfocused.
  std::optional<qint64> unfocusedSince_;
};

}  // namespace

std::unique_ptr<InputMethodPort> connectFcitx5(std::function<void()> reannounceFocus) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !hasOwner(bus, QStringLiteral("org.fcitx.Fcitx5"))) return nullptr;
  return std::make_unique<Fcitx5Port>(bus, std::move(reannounceFocus));
}

}  // namespace quorvel_app::platform
