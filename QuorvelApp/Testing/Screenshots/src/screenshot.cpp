#include "quorvel_app/screenshot_testing/screenshot.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <system_error>

namespace quorvel_app::screenshot_testing {

std::filesystem::path saveScreenshot(const QImage& image, const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(QUORVEL_SCREENSHOTS) / (name + ".png");
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error || !image.save(QString::fromStdString(file.string()))) return {};
  return file;
}

std::filesystem::path saveScreenshot(QWidget& widget, const std::string& name) {
  // Only the layouts, so that taking a picture runs no timer and takes no input a test has queued.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return saveScreenshot(widget.grab().toImage(), name);
}

}  // namespace quorvel_app::screenshot_testing
