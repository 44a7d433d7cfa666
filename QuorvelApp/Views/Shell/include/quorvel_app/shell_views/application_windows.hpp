#pragma once
// The application's top-level windows as the desktop sees them: bringing one to the front, and hiding them all as
// the application hides. Qt keeps the tray icon's window (the one the system tray embeds) among its top-level
// widgets; it belongs to the tray, not to the application's windows.

#include <QWidget>

namespace quorvel_app::shell_views {

// Whether `widget` is the window Qt embeds into the system tray for a tray icon.
bool isTrayIconWindow(const QWidget& widget);

// Restores the window when it is minimized, shows it, raises it and gives it the keyboard.
void bringWindowToFront(QWidget& window);

// Hides every visible top-level window of the application but the tray icon's.
void hideApplicationWindows();

}  // namespace quorvel_app::shell_views
