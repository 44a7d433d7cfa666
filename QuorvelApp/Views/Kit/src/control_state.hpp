#pragma once
// The states a kit control draws, read from the widget, and the one disabled look they share.

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

#include "paint_helpers.hpp"

namespace quorvel_app::kit::detail {

// A disabled control is drawn whole at this opacity, so it reads as unavailable in both looks.
inline constexpr double kDisabledOpacity = 0.4;
// The keyboard focus ring, drawn inside the control's bounds.
inline constexpr double kFocusRingWidth = 2;

// The keyboard focus ring along the inside of `rect`. On a fill of the ring's own colour (accentSolid is focusRing
// in the light look) the ring alone would not show: then `separator`, the colour drawn on that fill, runs as a
// 1-point line just inside it.
inline void strokeFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& ring,
                            const std::optional<QColor>& separator = std::nullopt) {
  strokeRounded(painter, rect, radius, ring, kFocusRingWidth);
  if (!separator) return;
  const double inset = kFocusRingWidth;
  strokeRounded(painter, rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset), *separator, 1);
}

struct ControlState {
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  bool checked = false;
};

// Set while the widget holds a focus it got from the keyboard: only that focus draws a ring, as on the desktop
// the windows stand in for (a click leaves none). The focus a window hands its first control as it opens is the
// keyboard's too: the keys go there before anything is clicked. A window coming back to the front, or a pop-up
// closing, hands the focus back as it was, ring or not; a control can also be given the keyboard's focus outright
// (the control Return or Space presses when a confirmation opens).
inline constexpr const char* kKeyboardFocusProperty = "quorvel.keyboardFocus";

class KeyboardFocusWatch : public QObject {
 public:
  static KeyboardFocusWatch& shared() {
    static auto* watch = new KeyboardFocusWatch;
    return *watch;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
      const bool firstFocus = !watched->property(kKeyboardFocusProperty).isValid();
      if (event->type() == QEvent::FocusIn && firstFocus) watched->setProperty(kKeyboardFocusProperty, true);
      return false;
    }
    const bool keyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    watched->setProperty(kKeyboardFocusProperty, event->type() == QEvent::FocusIn && keyboard);
    return false;
  }
};

// Hands the focus on from `from` to `to` as it came: a focus from the keyboard stays one, ring and all. Works also
// while the window is in the background, where the focus waits for the window's return.
inline void handFocusOn(const QWidget* from, QWidget* to) {
  const bool keyboard = from->property(kKeyboardFocusProperty).toBool();
  to->setProperty(kKeyboardFocusProperty, keyboard);
  to->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

inline ControlState stateOf(const QWidget* widget) {
  ControlState state;
  state.enabled = widget->isEnabled();
  state.hovered = state.enabled && widget->testAttribute(Qt::WA_UnderMouse);
  state.focused = state.enabled && widget->hasFocus() && widget->property(kKeyboardFocusProperty).toBool();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    state.pressed = state.enabled && button->isDown();
    state.checked = button->isCheckable() && button->isChecked();
  }
  return state;
}

// Repaints on hover changes too (Qt repaints buttons on press and focus by itself), and tells keyboard focus apart.
inline void trackHover(QWidget* widget) {
  widget->setAttribute(Qt::WA_Hover);
  widget->installEventFilter(&KeyboardFocusWatch::shared());
}

}  // namespace quorvel_app::kit::detail
