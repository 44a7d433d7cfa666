#pragma once
// The states a kit control draws, read from the widget, and the one disabled look they share.

#include <QAbstractButton>
#include <QWidget>

namespace quorvel_app::kit::detail {

// A disabled control is drawn whole at this opacity, so it reads as unavailable in both looks.
inline constexpr double kDisabledOpacity = 0.4;
// The keyboard focus ring, drawn inside the control's bounds.
inline constexpr double kFocusRingWidth = 2;

struct ControlState {
  bool enabled = true;
  bool hovered = false;
  bool pressed = false;
  bool focused = false;
  bool checked = false;
};

inline ControlState stateOf(const QWidget* widget) {
  ControlState state;
  state.enabled = widget->isEnabled();
  state.hovered = state.enabled && widget->testAttribute(Qt::WA_UnderMouse);
  state.focused = state.enabled && widget->hasFocus();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    state.pressed = state.enabled && button->isDown();
    state.checked = button->isCheckable() && button->isChecked();
  }
  return state;
}

// Repaints on hover changes too (Qt repaints buttons on press and focus by itself).
inline void trackHover(QWidget* widget) { widget->setAttribute(Qt::WA_Hover); }

}  // namespace quorvel_app::kit::detail
