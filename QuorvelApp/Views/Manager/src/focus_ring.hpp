#pragma once
// The keyboard's ring for the manager's own controls (list, sidebar entries, account line), as the kit draws its
// own: two points wide in the focus colour, along the inside of the control's bounds.

#include <QPainter>
#include <QRectF>

#include "quorvel_app/kit/metrics.hpp"

namespace quorvel_app::manager_views {

inline void paintFocusRing(QPainter& painter, const QRectF& bounds, double radius) {
  constexpr double width = 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(kit::color(kit::ColorName::focusRing));
  pen.setWidthF(width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double inset = width / 2;
  painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), radius, radius);
  painter.restore();
}

}  // namespace quorvel_app::manager_views
