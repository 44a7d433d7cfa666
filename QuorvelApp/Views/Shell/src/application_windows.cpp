#include "quorvel_app/shell_views/application_windows.hpp"

#include <QApplication>

namespace quorvel_app::shell_views {

bool isTrayIconWindow(const QWidget& widget) { return widget.inherits("QSystemTrayIconSys"); }

void bringWindowToFront(QWidget& window) {
  // A minimized window stays iconic through show() and raise(): only leaving the minimized state maps it again.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

void hideApplicationWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && !isTrayIconWindow(*window)) window->hide();
  }
}

}  // namespace quorvel_app::shell_views
