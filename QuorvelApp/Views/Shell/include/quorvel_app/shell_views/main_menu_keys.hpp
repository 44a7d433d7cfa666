#pragma once
// The main menu's keys on a desktop without a global menu bar. The entries that act on the application (the quit)
// become shortcuts of every application window as it shows, so they work from whichever window has the keyboard,
// as a Mac's main menu does. The editing entries are the keys Qt's text fields answer themselves, before any
// window shortcut, so they need no action here.

#include <QAction>
#include <QObject>

#include <functional>
#include <vector>

#include "quorvel_app/shell/main_menu.hpp"

namespace quorvel_app::shell_views {

class MainMenuKeys final : public QObject {
 public:
  // Watches the application's windows from now on; `onAction` runs with the entry's action when its key is pressed.
  MainMenuKeys(const MainMenuModel& model, std::function<void(MainMenuAction)> onAction);
  ~MainMenuKeys() override;

  // The actions every window carries, in the menu's order.
  const QList<QAction*>& actions() const { return actions_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach(QWidget& window) const;

  QList<QAction*> actions_;
};

}  // namespace quorvel_app::shell_views
