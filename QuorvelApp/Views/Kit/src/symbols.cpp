/*
 * Draws small line symbols with a painter scaled to a 16-unit grid. The coordinates in the switch
 * are grid units with y growing downwards, so a symbol is defined once for all sizes. Strokes use
 * the shared pen with no brush, and solid spots go through the dot helper. The painter is saved at
 * the start and restored at the end, so the caller's pen, brush and transform survive.
 */
#include "quorvel_app/kit/symbols.hpp"

#include <cmath>
#include <numbers>

#include <QPainterPath>

namespace quorvel_app::kit {
namespace {

constexpr double kGrid = 16;  // the symbols are drawn on a 16-point grid and scaled
// The stroke is in grid units and scales with the symbol: 1.3 points at an edge of 16, 2.6 at 32.
constexpr double kStroke = 1.3;

}  // namespace

void drawSymbol(QPainter& painter, Symbol symbol, const QRectF& bounds, const QColor& color) {
  // The height alone sets the scale, so proportions hold; a wider rectangle leaves its right part
  // empty.
  const double edge = bounds.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving before scaling keeps the offset in the caller's units; the other way round, it would be
  // scaled too.
  painter.translate(bounds.topLeft());
  painter.scale(edge / kGrid, edge / kGrid);
  painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  // The inner save and restore bring back the stroke pen and empty brush for lines drawn after a
  // dot.
  auto dot = [&](QPointF centre, double radius) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
  };
  switch (symbol) {
    case Symbol::gearshape:
      // Eight teeth, 45 degrees apart, run from the rim at radius 4.6 out to 6.8. For i = 2 the
      // line goes from (8, 12.6) to (8, 14.8).
      for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        painter.drawLine(QPointF(8 + 4.6 * std::cos(angle), 8 + 4.6 * std::sin(angle)),
                         QPointF(8 + 6.8 * std::cos(angle), 8 + 6.8 * std::sin(angle)));
      }
      painter.drawEllipse(QPointF(8, 8), 4.6, 4.6);
      painter.drawEllipse(QPointF(8, 8), 1.8, 1.8);
      break;
    case Symbol::paintpalette: {
      QPainterPath palette;
      palette.moveTo(8, 1.5);
      palette.cubicTo(3.5, 1.5, 1.5, 4.8, 1.5, 8);
      palette.cubicTo(1.5, 11.6, 4.2, 14.5, 7.6, 14.5);
      palette.cubicTo(9.2, 14.5, 9.4, 13.2, 8.8, 12.2);
      palette.cubicTo(8.1, 11.0, 8.8, 10, 10.2, 10);
      palette.cubicTo(12.8, 10, 14.5, 9.4, 14.5, 7.2);
      // The last curve returns to the starting point, which closes the outline.
      palette.cubicTo(14.5, 3.8, 11.6, 1.5, 8, 1.5);
      painter.drawPath(palette);
      for (QPointF centre : {QPointF(4.8, 7.2), QPointF(6.8, 4.4), QPointF(10.2, 4.6)}) dot(centre, 1.1);
      break;
    }
    case Symbol::squareGrid:
      // Squares of 5 starting at 2 and 9 cover 2 to 7 and 9 to 14, leaving a gap and margins of 2.
      for (QPointF corner : {QPointF(2, 2), QPointF(9, 2), QPointF(2, 9), QPointF(9, 9)}) {
        painter.drawRoundedRect(QRectF(corner, QSizeF(5, 5)), 1.2, 1.2);
      }
      break;
    case Symbol::externalDrive:
      painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
      painter.drawLine(QPointF(1.5, 8.5), QPointF(14.5, 8.5));
      dot(QPointF(12, 10), 0.8);
      break;
    case Symbol::infoCircle:
      painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
      dot(QPointF(8, 4.8), 0.9);
      break;
    case Symbol::person: {
      painter.drawEllipse(QPointF(8, 5), 3, 3);
      QPainterPath shoulders;
      // The path is left open, so no line joins the shoulders at the bottom.
      shoulders.moveTo(2.5, 14.5);
      shoulders.cubicTo(2.5, 10.8, 5, 9.5, 8, 9.5);
      shoulders.cubicTo(11, 9.5, 13.5, 10.8, 13.5, 14.5);
      painter.drawPath(shoulders);
      break;
    }
    case Symbol::chevronUpDown:
      // The two chevrons mirror each other about y = 8: 6.5 pairs with 9.5, and 3.5 with 12.5.
      painter.drawPolyline(QPolygonF({QPointF(5, 6.5), QPointF(8, 3.5), QPointF(11, 6.5)}));
      painter.drawPolyline(QPolygonF({QPointF(5, 9.5), QPointF(8, 12.5), QPointF(11, 9.5)}));
      break;
    case Symbol::minusCircle:
      painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      painter.drawLine(QPointF(5, 8), QPointF(11, 8));
      break;
    case Symbol::listBullet:
      // Rows lie 4.5 units apart around the centre at 8.
      for (double y : {3.5, 8.0, 12.5}) {
        dot(QPointF(2.5, y), 1.1);
        painter.drawLine(QPointF(5.5, y), QPointF(14.5, y));
      }
      break;
    case Symbol::pauseCircle:
      painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      // The bars stand 1.5 units either side of the centre.
      painter.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 10.5));
      painter.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 10.5));
      break;
    case Symbol::folder: {
      QPainterPath folder;
      folder.moveTo(1.5, 4);
      folder.lineTo(1.5, 12.5);
      // Each quadTo rounds a corner by one unit, with the sharp corner as its control point.
      folder.quadTo(1.5, 13.5, 2.5, 13.5);
      folder.lineTo(13.5, 13.5);
      folder.quadTo(14.5, 13.5, 14.5, 12.5);
      folder.lineTo(14.5, 6);
      folder.quadTo(14.5, 5, 13.5, 5);
      folder.lineTo(7.5, 5);
      folder.lineTo(6, 3);
      folder.lineTo(2.5, 3);
      folder.quadTo(1.5, 3, 1.5, 4);
      painter.drawPath(folder);
      break;
    }
  }
  painter.restore();
}

}  // namespace quorvel_app::kit
