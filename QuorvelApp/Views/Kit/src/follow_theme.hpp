#pragma once
// Keeps a control in step with the look: after every theme change it re-applies what it set up from the tokens
// (label palettes) and repaints.

#include <functional>

#include <QWidget>

#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit::detail {

inline void followTheme(QWidget* widget, std::function<void()> reapply = {}) {
  if (reapply) reapply();
  QObject::connect(&Theme::shared(), &Theme::changed, widget, [widget, reapply = std::move(reapply)] {
    if (reapply) reapply();
    widget->update();
  });
}

// Gives a label (or any widget) a text colour of the current look.
inline void setTextColor(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Theme::shared().color(name));
  palette.setColor(QPalette::Text, Theme::shared().color(name));
  widget->setPalette(palette);
}

}  // namespace quorvel_app::kit::detail
