#pragma once
// The few line symbols the windows draw beside a title (the settings panes, the manager's sidebar and account line) or
// as a control's face (a pop-up's chevrons, a remove button), painted in a colour of the look at any size.

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quorvel_app::kit {

enum class Symbol {
  gearshape,
  paintpalette,
  squareGrid,
  externalDrive,
  infoCircle,
  person,
  chevronUpDown,
  minusCircle,
  listBullet,
  pauseCircle,
  folder,
};

// Draws the symbol in `color`, fitted into the square of `bounds`' height at its leading edge.
void drawSymbol(QPainter& painter, Symbol symbol, const QRectF& bounds, const QColor& color);

}  // namespace quorvel_app::kit
