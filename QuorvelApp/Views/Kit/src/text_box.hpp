#pragma once
// What the one-line and the multi-line text fields share: their text colours, which follow the look, and their
// box, filled and outlined by state (the focus ring shows however the focus came, since it is where typing goes).

class QWidget;

namespace quorvel_app::kit::detail {

// The outline widths of the box; the text sits clear of the wider one.
inline constexpr double kTextBoxOutline = 1;
inline constexpr double kTextBoxFocusedOutline = 2;

// Gives `widget` the text, selection and placeholder colours of the look, again after every change of look;
// `repaint` (when given) is what else must be painted then.
void followTextColours(QWidget* widget, QWidget* repaint = nullptr);
// Paints the box over all of `widget`.
void paintTextBox(QWidget& widget);

}  // namespace quorvel_app::kit::detail
