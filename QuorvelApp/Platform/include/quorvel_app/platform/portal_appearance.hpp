#pragma once
// The desktop's light or dark preference while the app runs: "color-scheme" of "org.freedesktop.appearance" from
// the desktop portal's Settings, read once without blocking and followed through SettingChanged. Where no portal
// answers, or it states no preference, the preference stays unknown and the caller keeps to Qt's palette.

#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>

namespace quorvel_app::platform {

// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
std::optional<bool> prefersDarkFromColorScheme(const QVariant& value);

class PortalAppearance : public QObject {
  Q_OBJECT
 public:
  // `onChange` runs on the main thread whenever the preference the portal states changes.
  explicit PortalAppearance(std::function<void()> onChange, QObject* parent = nullptr);

  // True for dark, false for light, nothing when the desktop states no preference (or no portal answered yet).
  std::optional<bool> prefersDark() const { return prefersDark_; }

 private Q_SLOTS:
  void onSettingChanged(const QString& space, const QString& key, const QDBusVariant& value);

 private:
  void take(const QVariant& value);

  std::function<void()> onChange_;
  std::optional<bool> prefersDark_;
};

}  // namespace quorvel_app::platform
