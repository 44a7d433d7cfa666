#pragma once
// Saving widget pictures for review, under the build directory (QUORVEL_BINARY_DIR of the test program).

#include <filesystem>

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace quorvel_app::kit::testing {

// Grabs the widget and saves it as screenshots/kit/<name>.png of the build tree; answers the file.
inline std::filesystem::path saveScreenshot(QWidget& widget, const QString& name) {
  const std::filesystem::path dir = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots" / "kit";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / (name.toStdString() + ".png");
  widget.grab().save(QString::fromStdString(file.string()));
  return file;
}

// Paints a widget into an image (for colour checks).
inline QImage paint(QWidget& widget) { return widget.grab().toImage(); }

}  // namespace quorvel_app::kit::testing
