#pragma once
// The application's minimal main menu, so that the standard editing shortcuts work in text fields.

#include <string>
#include <vector>

namespace quorvel_app {

enum class EditAction { none, undo, redo, cut, copy, paste, selectAll };

struct MainMenuEntry {
  bool separator = false;
  std::string title;
  EditAction action = EditAction::none;
  std::string key;     // the key equivalent, with Command
  bool shift = false;  // Shift as well
};

struct MainMenuModel {
  std::string appMenuTitle;  // Copy::appName(); its submenu is empty
  std::string editMenuTitle;
  std::vector<MainMenuEntry> editEntries;
};

MainMenuModel mainMenuModel();

}  // namespace quorvel_app
