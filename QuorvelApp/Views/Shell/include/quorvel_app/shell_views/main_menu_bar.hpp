#pragma once
// The application's main menu from its model. Linux desktops without a global menu bar never show it; Qt's text
// fields carry the same editing keys themselves, so the menu only matters where a desktop exports it.

#include <QMenuBar>

#include <memory>

#include "quorvel_app/shell/main_menu.hpp"

namespace quorvel_app::shell_views {

// Editing entries act on the focused widget (its undo, redo, cut, copy, paste and selectAll slots).
std::unique_ptr<QMenuBar> buildMainMenuBar(const MainMenuModel& model);

}  // namespace quorvel_app::shell_views
