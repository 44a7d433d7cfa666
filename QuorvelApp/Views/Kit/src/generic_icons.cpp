/*
 * Paints an application tile, a folder or a page into a square image with a transparent
 * background. drawGenericIcon() sets up the image and painter and picks the drawing, and the
 * drawings measure in shares of the edge, so they scale with the requested size.
 */
#include "generic_icons.hpp"

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/kit/theme.hpp"
#include "quorvel_design/tokens.hpp"

namespace quorvel_app::kit::detail {
namespace {

// Proportions of the drawings, in shares of the icon's edge.
constexpr double kMargin = 0.12;
constexpr double kCorner = 0.18;
// Taken as a share of the folder's width, not of the edge; drawFolder() then adds kFolderTabHeight
// of the edge.
constexpr double kFolderTab = 0.3;
constexpr double kFolderTabHeight = 0.1;
constexpr double kPageFold = 0.22;
constexpr double kPageWidth = 0.6;

// Asks the design tokens for the light appearance directly, so the current theme has no influence
// on the picture.
QColor tokenColor(quorvel_design::ColorName name) {
  return toQColor(quorvel_design::Tokens::shared().color(name, quorvel_design::Appearance::light));
}

void drawApplication(QPainter& painter, double edge) {
  const QRectF box(edge * kMargin, edge * kMargin, edge * (1 - 2 * kMargin), edge * (1 - 2 * kMargin));
  painter.setBrush(tokenColor(quorvel_design::ColorName::accentSolid));
  painter.drawRoundedRect(box, edge * kCorner, edge * kCorner);
  painter.setBrush(tokenColor(quorvel_design::ColorName::textOnAccent));
  // At an edge of 100 the box is 76 wide and the inner square about 25, centred in it.
  const double inner = box.width() / 3;
  painter.drawRoundedRect(QRectF(box.center().x() - inner / 2, box.center().y() - inner / 2, inner, inner), inner / 4,
                          inner / 4);
}

void drawFolder(QPainter& painter, double edge) {
  const double left = edge * kMargin;
  const double top = edge * (kMargin + kFolderTabHeight);
  const double width = edge * (1 - 2 * kMargin);
  // At an edge of 100 the body runs from 22 down to 78. The tab spans 12 to 32, so the body, drawn
  // second in the same colour, covers its lower half and hides the tab's lower rounded corners.
  const double height = edge * (1 - 2 * kMargin - 2 * kFolderTabHeight);
  painter.setBrush(tokenColor(quorvel_design::ColorName::warningSolid));
  painter.drawRoundedRect(QRectF(left, top - edge * kFolderTabHeight, width * kFolderTab + edge * kFolderTabHeight,
                                 edge * 2 * kFolderTabHeight),
                          edge * kFolderTabHeight / 2, edge * kFolderTabHeight / 2);
  painter.drawRoundedRect(QRectF(left, top, width, height), edge * kFolderTabHeight / 2, edge * kFolderTabHeight / 2);
}

void drawFile(QPainter& painter, double edge) {
  const double width = edge * kPageWidth;
  const double left = (edge - width) / 2;
  const double top = edge * kMargin;
  const double bottom = edge * (1 - kMargin);
  const double fold = edge * kPageFold;
  // At an edge of 100 the page spans 20 to 80 across and 12 to 88 down, its top right corner cut
  // from (58, 12) to (80, 34).
  QPainterPath page;
  page.moveTo(left, top);
  page.lineTo(left + width - fold, top);
  page.lineTo(left + width, top + fold);
  page.lineTo(left + width, bottom);
  page.lineTo(left, bottom);
  page.closeSubpath();
  painter.setBrush(tokenColor(quorvel_design::ColorName::surface3));
  // The outline needs its own pen, since the caller turned pens off for the filled shapes.
  painter.setPen(QPen(tokenColor(quorvel_design::ColorName::text3), edge / 36));
  painter.drawPath(page);
}

}  // namespace

QImage drawGenericIcon(GenericIcon kind, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double edge = size;
  switch (kind) {
    case GenericIcon::application: drawApplication(painter, edge); break;
    case GenericIcon::folder: drawFolder(painter, edge); break;
    case GenericIcon::file: drawFile(painter, edge); break;
  }
  return image;
}

}  // namespace quorvel_app::kit::detail
