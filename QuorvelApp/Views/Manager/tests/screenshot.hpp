#pragma once
// Saves a picture of a widget under the build folder (never the source tree) and answers its path.

#include <filesystem>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace quorvel_app::manager_views::testing {

inline std::string screenshot(QWidget& widget, const std::string& name) {
  const auto folder = std::filesystem::path(QUORVEL_BINARY_DIR) / "screenshots" / "manager";
  std::filesystem::create_directories(folder);
  const auto path = (folder / (name + ".png")).string();
  QApplication::processEvents();  // pending layouts first
  widget.grab().save(QString::fromStdString(path));
  return path;
}

}  // namespace quorvel_app::manager_views::testing

#include <QApplication>
#include <QKeyEvent>

namespace quorvel_app::manager_views::testing {

// Types text into the focused field the way a keyboard with an input method does (any script, one event).
inline void typeText(QWidget* field, const QString& text) {
  field->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
  QApplication::sendEvent(field, &release);
}

}  // namespace quorvel_app::manager_views::testing
