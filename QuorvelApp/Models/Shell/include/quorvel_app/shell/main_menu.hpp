#pragma once
// The application's minimal main menu: the quit under the application's name, and the standard editing keys.

#include <string>
#include <vector>

namespace quorvel_app {

enum class MainMenuAction { none, quit, undo, redo, cut, copy, paste, selectAll };

struct MainMenuEntry {
  bool separator = false;
  std::string title;
  MainMenuAction action = MainMenuAction::none;
  std::string key;     // the key equivalent, with Command
  bool shift = false;  // Shift as well
};

struct MainMenuModel {
  std::string appMenuTitle;  // Copy::appName()
  // The quit, so that its key works from every window and not only from the tray menu that shows it.
  std::vector<MainMenuEntry> appEntries;
  std::string editMenuTitle;
  std::vector<MainMenuEntry> editEntries;
};

MainMenuModel mainMenuModel();

}  // namespace quorvel_app
