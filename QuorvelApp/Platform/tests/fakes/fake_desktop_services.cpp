// Stand-ins for the desktop services the app talks to, on the session bus of a test:
//   fake_desktop_services fcitx5 CALLS   fcitx5's controller, its input method on (State() 2)
//   fake_desktop_services ibus CALLS     IBus with the engine "libpinyin" (IBUS_ADDRESS is the same bus)
//   fake_desktop_services portal         the portal's Settings with "color-scheme" 0
// The input methods append each call the app makes to CALLS, one line each. A test plays the user (or a
// misbehaving input method) through /control, interface dev.quorvel.FakeControl: Set(s) changes the current source
// ("active"/"inactive" or an engine name; the colour scheme as a number for the portal) and RevertNextSwitch()
// makes the input method go back to its source 100 ms after the app's next switch. "ready" on standard output
// means the service is on the bus.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

constexpr int kRevertDelayMs = 100;

// What a fake input method holds: its current source, and the calls it was sent.
class InputMethodState {
 public:
  InputMethodState(QString source, QString callsPath) : source_(std::move(source)), calls_(std::move(callsPath)) {}

  const QString& source() const { return source_; }
  void set(const QString& source) { source_ = source; }

  // Records the app's call and takes its source, then goes back once when a revert was asked for.
  void switchedByApp(const QString& call, const QString& source) {
    QFile file(calls_);
    if (file.open(QIODevice::Append)) file.write((call + QLatin1Char('\n')).toUtf8());
    const QString before = source_;
    source_ = source;
    if (revertNext_ && before != source) {
      revertNext_ = false;
      QTimer::singleShot(kRevertDelayMs, [this, before] { source_ = before; });
    }
  }
  void revertNextSwitch() { revertNext_ = true; }

 private:
  QString source_;
  QString calls_;
  bool revertNext_ = false;
};

class Fcitx5Controller : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
 public:
  explicit Fcitx5Controller(InputMethodState& state) : state_(state) {}
 public Q_SLOTS:
  int State() { return state_.source() == QStringLiteral("active") ? 2 : 1; }
  void Activate() { state_.switchedByApp(QStringLiteral("Activate"), QStringLiteral("active")); }
  void Deactivate() { state_.switchedByApp(QStringLiteral("Deactivate"), QStringLiteral("inactive")); }

 private:
  InputMethodState& state_;
};

class Ibus : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.IBus")
 public:
  explicit Ibus(InputMethodState& state) : state_(state) {}
 public Q_SLOTS:
  // IBus answers the engine's serialised description: type name, attachments, then name, long name and the rest.
  QDBusVariant GetGlobalEngine() {
    QDBusArgument description;
    description.beginStructure();
    description << QStringLiteral("IBusEngineDesc") << QVariantMap{} << state_.source() << state_.source() << QString()
                << QStringLiteral("zh_CN");
    description.endStructure();
    return QDBusVariant(QVariant::fromValue(description));
  }
  void SetGlobalEngine(const QString& name) { state_.switchedByApp(QStringLiteral("SetGlobalEngine ") + name, name); }

 private:
  InputMethodState& state_;
};

class PortalSettings : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  uint scheme = 0;
 public Q_SLOTS:
  QDBusVariant ReadOne(const QString&, const QString&) { return QDBusVariant(scheme); }
  QDBusVariant Read(const QString&, const QString&) { return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme))); }
 Q_SIGNALS:
  void SettingChanged(const QString& space, const QString& key, const QDBusVariant& value);
};

class Control : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "dev.quorvel.FakeControl")
 public:
  InputMethodState* inputMethod = nullptr;
  PortalSettings* portal = nullptr;
 public Q_SLOTS:
  void Set(const QString& value) {
    if (inputMethod) inputMethod->set(value);
    if (portal) {
      portal->scheme = value.toUInt();
      Q_EMIT portal->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                    QDBusVariant(portal->scheme));
    }
  }
  void RevertNextSwitch() {
    if (inputMethod) inputMethod->revertNextSwitch();
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // The portal signal carries a variant; Qt relays only registered types.
  qRegisterMetaType<QDBusVariant>();
  const QStringList args = application.arguments();
  if (args.size() < 2) return 2;
  const QString role = args.at(1);
  QDBusConnection bus = QDBusConnection::sessionBus();
  const QString callsPath = args.size() > 2 ? args.at(2) : QString();
  InputMethodState state(role == QStringLiteral("fcitx5") ? QStringLiteral("active") : QStringLiteral("libpinyin"),
                         callsPath);
  Fcitx5Controller fcitx5(state);
  Ibus ibus(state);
  PortalSettings portal;
  Control control;
  QString service;
  const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals;
  if (role == QStringLiteral("fcitx5")) {
    service = QStringLiteral("org.fcitx.Fcitx5");
    bus.registerObject(QStringLiteral("/controller"), &fcitx5, exported);
    control.inputMethod = &state;
  } else if (role == QStringLiteral("ibus")) {
    service = QStringLiteral("org.freedesktop.IBus");
    bus.registerObject(QStringLiteral("/org/freedesktop/IBus"), &ibus, exported);
    control.inputMethod = &state;
  } else if (role == QStringLiteral("portal")) {
    service = QStringLiteral("org.freedesktop.portal.Desktop");
    bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, exported);
    control.portal = &portal;
  } else {
    return 2;
  }
  bus.registerObject(QStringLiteral("/control"), &control, exported);
  if (!bus.registerService(service)) return 1;
  std::puts("ready");
  std::fflush(stdout);
  return application.exec();
}

#include "fake_desktop_services.moc"
