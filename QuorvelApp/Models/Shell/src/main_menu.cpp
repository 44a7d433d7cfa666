/*
 * Builds the main menu as plain data: app name, quit entry, edit menu title and edit entries in
 * order, with wording from Copy and texts.
 */
#include "quorvel_app/shell/main_menu.hpp"

#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {

MainMenuModel mainMenuModel() {
  // Keys are lower case and shift is a separate flag, so undo and redo share "z" and are told
  // apart by the last argument.
  auto entry = [](std::string_view title, MainMenuAction action, std::string key, bool shift = false) {
    return MainMenuEntry{false, std::string(title), action, std::move(key), shift};
  };
  return MainMenuModel{
      Copy::appName(),
      {entry(Copy::quitTitle(), MainMenuAction::quit, "q")},
      std::string(texts::editMenu),
      {
          entry(texts::editUndo, MainMenuAction::undo, "z"),
          entry(texts::editRedo, MainMenuAction::redo, "z", true),
          MainMenuEntry{true, {}, MainMenuAction::none, {}, false},
          entry(texts::editCut, MainMenuAction::cut, "x"),
          entry(texts::editCopy, MainMenuAction::copy, "c"),
          entry(texts::editPaste, MainMenuAction::paste, "v"),
          entry(texts::editSelectAll, MainMenuAction::selectAll, "a"),
      },
  };
}

}  // namespace quorvel_app
