/*
 * A frameless window that stays on top, can be dragged by its body, and reports deactivation and
 * palette changes through two optional callbacks. event runs the callback first and then passes
 * the event to QWidget, so the normal handling still takes place. A drag spans the three mouse
 * handlers, which share dragging_ and dragOffset_.
 */
#include "quorvel_app/launcher_views/launcher_panel.hpp"

#include <QEvent>
#include <QMouseEvent>

namespace quorvel_app::launcher_views {

LauncherPanel::LauncherPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
  setObjectName("launcher.panel");
  setAccessibleName("launcher.panel");
  // Only the panel's text fields take the keyboard; a click on the panel itself leaves it with them.
  setFocusPolicy(Qt::NoFocus);
}

bool LauncherPanel::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowDeactivate:
      if (onDeactivate) onDeactivate();
      break;
    case QEvent::PaletteChange:
    case QEvent::ThemeChange:
      if (onPaletteChange) onPaletteChange();
      break;
    default: break;
  }
  return QWidget::event(event);
}

void LauncherPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  // Measured from the frame's corner because move() places that corner: a press at (510, 320) on a
  // panel at (500, 300) keeps (10, 20).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void LauncherPanel::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
}

void LauncherPanel::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

}  // namespace quorvel_app::launcher_views
