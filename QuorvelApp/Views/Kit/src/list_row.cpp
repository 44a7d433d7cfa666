/*
 * Provides a clickable row, a one-point divider and a filled panel, which paint themselves with
 * colours looked up in the theme at paint time. Each registers with followTheme in its
 * constructor. ListRow layers selection or hover, divider and focus ring, and emits activated for
 * a left click or an activating key.
 */
#include "quorvel_app/kit/list_row.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"

namespace quorvel_app::kit {

ListRow::ListRow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, false);
  detail::trackHover(this);
  detail::followTheme(this);
}

void ListRow::setCurrent(bool current) {
  if (current == current_) return;
  current_ = current;
  update();
}

void ListRow::setBottomDivider(bool shown) {
  divider_ = shown;
  update();
}

void ListRow::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  // Selection wins over hover; a row with neither paints no background of its own.
  if (current_)
    painter.fillRect(rect(), theme.color(ColorName::rowSelected));
  else if (state.hovered)
    painter.fillRect(rect(), theme.color(ColorName::surface2));
  if (divider_) painter.fillRect(QRect(0, height() - 1, width(), 1), theme.color(ColorName::border));
  // The ring comes last so that it lies over the fill and the divider.
  if (state.focused) {
    painter.setRenderHint(QPainter::Antialiasing);
    detail::strokeRounded(painter, rect(), theme.radius("sm"), theme.color(ColorName::focusRing),
                          detail::kFocusRingWidth);
  }
}

void ListRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the row, so pressing and then dragging off activates nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT activated();
  QWidget::mouseReleaseEvent(event);
}

void ListRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Q_EMIT activated();
    // Returning without the base handler leaves the event accepted, so the parent does not also
    // act on the key.
    return;
  }
  QWidget::keyPressEvent(event);
}

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
  // A horizontal divider is fixed in height and stretches in width; a vertical one swaps the two.
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
  detail::followTheme(this);
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::shared().color(ColorName::border));
}

Panel::Panel(ColorName fill, const char* radius, QWidget* parent) : QWidget(parent), fill_(fill), radius_(radius) {
  detail::followTheme(this);
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::fillRounded(painter, rect(), Theme::shared().radius(radius_), Theme::shared().color(fill_));
}

}  // namespace quorvel_app::kit
