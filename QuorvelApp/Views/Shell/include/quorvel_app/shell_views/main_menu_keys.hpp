#pragma once
// The main menu's keys on a desktop without a global menu bar: every entry becomes a shortcut of each application
// window as it shows, so its key works from whichever window has the keyboard, as a Mac's main menu does. The quit
// acts on the application; an editing entry on the focused widget, as the Mac's first responder. Qt's text fields
// claim their editing keys before any window shortcut, so there the field's own handling stays.

#include <QAction>
#include <QObject>

#include <functional>
#include <vector>

#include "quorvel_app/shell/main_menu.hpp"

namespace quorvel_app::shell_views {

class MainMenuKeys final : public QObject {
 public:
  // Watches the application's windows from now on; `onAction` runs with the action of an entry that acts on the
  // application (the quit) when its key is pressed.
  MainMenuKeys(const MainMenuModel& model, std::function<void(MainMenuAction)> onAction);
  ~MainMenuKeys() override;

  // The actions every window carries, in the menu's order.
  const QList<QAction*>& actions() const { return actions_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void add(const MainMenuEntry& entry, std::function<void()> act);
  void attach(QWidget& window) const;

  QList<QAction*> actions_;
};

}  // namespace quorvel_app::shell_views
