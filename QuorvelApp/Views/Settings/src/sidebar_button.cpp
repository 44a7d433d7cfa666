/*
 * Draws and drives one entry of the settings sidebar. The owner sets the selection from outside,
 * and setSelected() turns it into font and focus policy, which sizeHint() and paintEvent() then
 * read back. Clicks go through QAbstractButton, while four navigation keys go to the owner's
 * handler, so the entry never changes the selection itself.
 */
#include "sidebar_button.hpp"

#include <QKeyEvent>
#include <QPainter>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/kit/symbols.hpp"

namespace quorvel_app::settings_views {
namespace {

using kit::ColorName;
using kit::FontWeight;
using settings::SettingsPane;

kit::Symbol symbolOf(SettingsPane pane) {
  switch (pane) {
    case SettingsPane::general: return kit::Symbol::gearshape;
    case SettingsPane::appearance: return kit::Symbol::paintpalette;
    case SettingsPane::apps: return kit::Symbol::squareGrid;
    case SettingsPane::data: return kit::Symbol::externalDrive;
    case SettingsPane::about: return kit::Symbol::infoCircle;
  }
  // Reached only by a value outside the enum's named cases; it gets the symbol of the general
  // pane.
  return kit::Symbol::gearshape;
}

int symbolEdge() { return kit::space("s4"); }

}  // namespace

SidebarButton::SidebarButton(SettingsPane pane, QWidget* parent) : QAbstractButton(parent), pane_(pane) {
  setText(kit::qs(settings::title(pane)));
  setCursor(Qt::PointingHandCursor);
  // A click takes the focus too (without a ring), so the focus never stays behind on an entry no longer chosen.
  setFocusPolicy(Qt::ClickFocus);
  // Makes Qt repaint when the mouse enters or leaves, which the underMouse() branch of
  // paintEvent() depends on.
  setAttribute(Qt::WA_Hover);
  kit::trackKeyboardFocus(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Brings font and focus policy in line with the unselected state before the owner chooses an
  // entry.
  setSelected(false);
  QObject::connect(&kit::Theme::shared(), &kit::Theme::changed, this, [this] { update(); });
}

void SidebarButton::setSelected(bool selected) {
  selected_ = selected;
  setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
  setFont(kit::font("body", selected ? FontWeight::semibold : FontWeight::regular));
  update();
}

// The taller of text and symbol sets the height: with a text 17 high, a symbol of 16 and s1 at 4,
// it is 17 + 2 * 6 = 29. The horizontal parts must match the offsets in paintEvent(), or the title
// is cut off.
QSize SidebarButton::sizeHint() const {
  const QFontMetrics metrics(font());
  const int across = kit::space("s2");
  const int down = kit::space("s1") + 2;
  return {across + symbolEdge() + kit::space("s2") + metrics.horizontalAdvance(text()) + across,
          std::max(metrics.height(), symbolEdge()) + 2 * down};
}

void SidebarButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int radius = kit::radius("sm");
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::color(ColorName::rowSelected));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  } else if (underMouse()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::color(ColorName::surface2));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
  }
  if (kit::hasKeyboardFocus(this)) {
    painter.setPen(QPen(kit::color(ColorName::focusRing), 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide reaches 1 to each side of its path, so the inset of 1 keeps the whole ring
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  }
  const QColor color = kit::color(selected_ ? ColorName::accent : ColorName::text);
  const int left = kit::space("s2");
  const int edge = symbolEdge();
  // Dividing by 2.0 keeps the half: a height of 29 and an edge of 16 put the symbol at 6.5.
  kit::drawSymbol(painter, symbolOf(pane_), QRectF(left, (height() - edge) / 2.0, edge, edge), color);
  painter.setPen(color);
  painter.setFont(font());
  const int textLeft = left + edge + kit::space("s2");
  painter.drawText(QRect(textLeft, 0, width() - textLeft - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SidebarButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (arrows_ && event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End)) {
    // QAbstractButton moves the focus itself on Up and Down, so a key handled here must not reach
    // it too.
    arrows_(key);
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace quorvel_app::settings_views
