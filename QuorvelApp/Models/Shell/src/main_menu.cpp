#include "quorvel_app/shell/main_menu.hpp"

#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/texts.hpp"

namespace quorvel_app {

MainMenuModel mainMenuModel() {
  auto entry = [](std::string_view title, EditAction action, std::string key, bool shift = false) {
    return MainMenuEntry{false, std::string(title), action, std::move(key), shift};
  };
  return MainMenuModel{
      Copy::appName(),
      std::string(texts::editMenu),
      {
          entry(texts::editUndo, EditAction::undo, "z"),
          entry(texts::editRedo, EditAction::redo, "z", true),
          MainMenuEntry{true, {}, EditAction::none, {}, false},
          entry(texts::editCut, EditAction::cut, "x"),
          entry(texts::editCopy, EditAction::copy, "c"),
          entry(texts::editPaste, EditAction::paste, "v"),
          entry(texts::editSelectAll, EditAction::selectAll, "a"),
      },
  };
}

}  // namespace quorvel_app
