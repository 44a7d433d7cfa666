#pragma once
// The app's icon in the desktop's system tray (QSystemTrayIcon: a StatusNotifierItem where the desktop offers one,
// else an icon embedded in a tray such as trayer) with the menu of the menu-bar model. The QMenu is rebuilt from the
// model's rows on every change, and either mouse button on the icon opens it.

#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <vector>

#include "quorvel_app/shell/menu_bar_model.hpp"

namespace quorvel_app::shell_views {

// Replaces the menu's items by the rows: separators, disabled lines, and entries whose choice calls `onAction`.
// Key equivalents carry Ctrl (the Command of these menus). Titles are plain text (a "&" stays a "&").
void fillMenu(QMenu& menu, const std::vector<MenuRow>& rows, const std::function<void(MenuAction)>& onAction);

class TrayMenu {
 public:
  // Whether the desktop shows tray icons at all.
  static bool trayAvailable();

  // `iconPath`: the item's image; `accessibleName`: the app name.
  TrayMenu(std::shared_ptr<MenuBarModel> model, const QString& iconPath, const QString& accessibleName);
  ~TrayMenu();

  void rebuildMenu();
  QMenu& menu() { return *menu_; }

 private:
  std::shared_ptr<MenuBarModel> model_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace quorvel_app::shell_views
