#pragma once
// Saves what a widget shows under the build directory, for a reviewer to look at.

#include <QDir>
#include <QWidget>

#include <string>

namespace quorvel_app::testing_support {

inline std::string saveScreenshot(QWidget& widget, const std::string& name) {
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/screenshots/windows");
    QDir().mkpath(dir);
    const QString path = dir + "/" + QString::fromStdString(name) + ".png";
    widget.grab().save(path);
    return path.toStdString();
}

}  // namespace quorvel_app::testing_support
