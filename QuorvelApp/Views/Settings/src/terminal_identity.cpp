/*
 * Reads an application's identifier from the Info.plist inside its bundle folder, and looks up a
 * display name for an identifier in the desktop entry named after it. The first gives nullopt when
 * it finds nothing, the second falls back to the identifier.
 */
#include "quorvel_app/settings_views/terminal_identity.hpp"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

namespace quorvel_app::settings_views {

std::optional<std::string> terminalIdentity(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.isDir()) return std::nullopt;
  QFile plist(info.absoluteFilePath() + QStringLiteral("/Contents/Info.plist"));
  if (!plist.open(QIODevice::ReadOnly)) return std::nullopt;
  static const QRegularExpression key(QStringLiteral("<key>CFBundleIdentifier</key>\\s*<string>([^<]+)</string>"));
  // Reads at most 1 MiB and takes the first match. The pattern needs XML text, so a plist in
  // binary form gives nullopt.
  const auto match = key.match(QString::fromUtf8(plist.read(1 << 20)));
  if (!match.hasMatch()) return std::nullopt;
  const QString id = match.captured(1).trimmed();
  return id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
}

std::string terminalDisplayName(const std::string& identifier) {
  const QString file = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                              QString::fromStdString(identifier) + QStringLiteral(".desktop"));
  QFile entry(file);
  if (file.isEmpty() || !entry.open(QIODevice::ReadOnly)) return identifier;
  QTextStream lines(&entry);
  bool inMainGroup = false;
  while (!lines.atEnd()) {
    const QString line = lines.readLine().trimmed();
    // Other groups can have a Name of their own, so each header switches the flag. A translated
    // "Name[zh]=" does not start with "Name=" and is passed over.
    if (line.startsWith(QLatin1Char('[')))
      inMainGroup = line == QStringLiteral("[Desktop Entry]");
    else if (inMainGroup && line.startsWith(QStringLiteral("Name="))) {
      const QString name = line.mid(5).trimmed();
      if (!name.isEmpty()) return name.toStdString();
    }
  }
  return identifier;
}

}  // namespace quorvel_app::settings_views
