/*
 * Draws a tinted symbol for an item kind from vector shapes and keeps each result in a cache that
 * lasts as long as the process. kindSymbol looks up kind, colour and size first; on a miss it
 * prepares a transparent pixmap, scales the painter, lets drawSymbol paint and stores the outcome.
 * The cache has no lock and drops no entries, so calls belong on the GUI thread and should use few
 * distinct sizes and colours.
 */
#include "kind_symbol.hpp"

#include <map>
#include <tuple>

#include <QPainter>
#include <QPainterPath>

namespace quorvel_app::launcher_views {

namespace {

// Each symbol is drawn on a 24-unit grid, scaled to the wanted size, so it stays sharp at any size.
void drawSymbol(QPainter& p, ItemKind kind, const QColor& c) {
  const QPen line(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  switch (kind) {
    case ItemKind::command: {  // a terminal window with a prompt
      QPainterPath frame;
      frame.addRoundedRect(QRectF(2, 4, 20, 16), 3, 3);
      p.fillPath(frame, c);
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // Clear mode erases what the strokes cover, so the prompt becomes a see-through cut in the
      // filled frame and the pen's white does not show.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(9, 12), QPointF(6, 15)}));
      p.drawLine(QPointF(11, 15), QPointF(16, 15));
      break;
    }
    case ItemKind::app: {  // an application tile
      QPainterPath tile;
      tile.addRoundedRect(QRectF(3, 3, 18, 18), 5, 5);
      p.fillPath(tile, c);
      break;
    }
    case ItemKind::system: {  // a gear
      p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
      // Eight teeth, 45 degrees apart, run from 7 to 10 units out from the centre. They start
      // where the ring's stroke ends, at 5.5 + 1.5 = 7. save and restore keep the turns from
      // adding up.
      for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(12, 12);
        p.rotate(i * 45.0);
        p.drawLine(QPointF(0, -7), QPointF(0, -10));
        p.restore();
      }
      p.setPen(QPen(c, 3));
      p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
      break;
    }
    case ItemKind::shortcut: {  // stacked layers
      p.setPen(line);
      p.drawRoundedRect(QRectF(7, 3, 14, 12), 2, 2);
      QPainterPath front;
      front.addRoundedRect(QRectF(3, 9, 14, 12), 2, 2);
      p.fillPath(front, c);
      break;
    }
    case ItemKind::create: {  // a plus in a circle
      QPainterPath circle;
      circle.addEllipse(QPointF(12, 12), 10, 10);
      p.fillPath(circle, c);
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 7), QPointF(12, 17));
      p.drawLine(QPointF(7, 12), QPointF(17, 12));
      break;
    }
    case ItemKind::path: {  // a folder outline
      QPainterPath folder;
      folder.moveTo(3, 7);
      folder.lineTo(3, 19);
      folder.lineTo(21, 19);
      folder.lineTo(21, 8);
      folder.lineTo(11, 8);
      folder.lineTo(9, 5);
      folder.lineTo(3, 5);
      folder.closeSubpath();
      p.setPen(line);
      p.drawPath(folder);
      break;
    }
  }
}

}  // namespace

QPixmap kindSymbol(ItemKind kind, const QColor& tint, int size) {
  static std::map<std::tuple<int, QRgb, int>, QPixmap> cache;
  // The colour is part of the key, so a new tint after a theme change makes a new entry instead of
  // returning the old picture.
  const auto key = std::make_tuple(static_cast<int>(kind), tint.rgba(), size);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QPixmap out(size, size);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  // A size of 48 gives a factor of 2, so a 2-unit pen draws 4 pixels wide.
  p.scale(size / 24.0, size / 24.0);
  drawSymbol(p, kind, tint);
  // Painting has to end before the pixmap is copied into the cache.
  p.end();
  cache.emplace(key, out);
  return out;
}

}  // namespace quorvel_app::launcher_views
