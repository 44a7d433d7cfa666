#pragma once
// Small drawing helpers the kit's controls share.

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

namespace quorvel_app::kit::detail {

// The natural size of a one-line text in a font, rounded up to whole points.
inline QSize naturalTextSize(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))),
               static_cast<int>(std::ceil(metrics.height())));
}

// A rounded rectangle filled and/or stroked inside `rect` (the 1-point stroke lies on the inner half-point).
inline void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& fill) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rect, radius, radius);
}

inline void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width) {
  const double inset = width / 2;
  QPen pen(color);
  pen.setWidthF(width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

// A capsule: both corner radii half the height.
inline void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
  fillRounded(painter, rect, rect.height() / 2, fill);
}

}  // namespace quorvel_app::kit::detail
