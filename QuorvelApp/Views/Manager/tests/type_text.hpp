#pragma once
// Typing into a field the way a keyboard with an input method does.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
