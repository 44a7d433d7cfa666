/*
 * Sets the palette of a text field and paints the rounded box behind its text. The two parts work
 * together: followTextColours makes the palette's base transparent, so the field's own background
 * does not cover the box that paintTextBox draws. The palette is renewed through followTheme,
 * while the box reads theme and state at each paint and stores nothing.
 */
#include "text_box.hpp"

#include <QPainter>
#include <QWidget>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit::detail {

void followTextColours(QWidget* widget, QWidget* repaint) {
  followTheme(widget, [widget, repaint] {
    const auto& current = Theme::shared();
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, current.color(ColorName::text));
    palette.setColor(QPalette::Disabled, QPalette::Text, current.color(ColorName::text3));
    palette.setColor(QPalette::PlaceholderText, current.color(ColorName::text3));
    palette.setColor(QPalette::Highlight, current.color(ColorName::accentSolid));
    palette.setColor(QPalette::HighlightedText, current.color(ColorName::textOnAccent));
    widget->setPalette(palette);
    // The callback keeps both raw pointers, so `repaint` has to stay valid as long as `widget`
    // follows the theme.
    if (repaint) repaint->update();
  });
}

void paintTextBox(QWidget& widget) {
  const auto& theme = Theme::shared();
  const ControlState state = stateOf(&widget);
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = theme.radius("sm");
  const QRectF box = widget.rect();
  fillRounded(painter, box, radius, theme.color(state.enabled ? ColorName::surface2 : ColorName::surface3));
  // Focus is tested before hover, so a field with both shows the ring.
  if (widget.hasFocus()) {
    strokeRounded(painter, box, radius, theme.color(ColorName::focusRing), kTextBoxFocusedOutline);
  } else {
    // Under the mouse the outline darkens, never in the ring's colour: a hovered field must not look focused.
    strokeRounded(painter, box, radius, theme.color(state.hovered ? ColorName::borderStrong : ColorName::border),
                  kTextBoxOutline);
  }
}

}  // namespace quorvel_app::kit::detail
