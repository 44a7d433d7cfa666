// The field commands, the panel's ⌘ keys, activation of the selection and the argument bar.
#include <algorithm>

#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher/text_rules.hpp"

namespace quorvel_app::launcher {

std::optional<Item> LauncherController::currentItem() const {
  // The index has to fall inside both the visible rows and items_, so an empty list gives nullopt
  // even while selected_ rests at 0.
  if (selected_ < 0 || selected_ >= visibleCount_ || static_cast<std::size_t>(selected_) >= items_.size()) {
    return std::nullopt;
  }
  const Item& item = items_[static_cast<std::size_t>(selected_)];
  // The create row stands for no existing item, so the actions menu and the argument bar see no
  // selection there. activateSelection reads items_ itself because it has to handle that row.
  if (item.kind == ItemKind::create) return std::nullopt;
  return item;
}

// A set argumentItem_ is the mode switch between the two handlers. The result tells the caller
// whether the command was used up; false leaves it to the text field.
bool LauncherController::fieldCommand(FieldCommand command, bool isRepeat) {
  return argumentItem_ ? handleArgumentCommand(command) : handleSearchCommand(command, isRepeat);
}

bool LauncherController::handleSearchCommand(FieldCommand command, bool isRepeat) {
  auto& surface = *deps_.surface;
  const int n = visibleCount_;
  switch (command) {
    case FieldCommand::moveUp:
    case FieldCommand::moveDown:
      if (n >= 1) {
        const int step = command == FieldCommand::moveUp ? -1 : 1;
        // Clamped, not wrapped: with n = 3, moving down from row 2 gives min(3, 2) = 2, and moving
        // up from row 0 gives max(0, -1) = 0.
        selected_ = std::max(0, std::min(selected_ + step, n - 1));
        surface.selectRow(selected_);
      }
      return true;
    case FieldCommand::moveRight: {
      const FieldState f = surface.fieldState(Field::search);
      // The right arrow belongs to the text until the caret has nowhere to go: in a text of length
      // 4 a caret at 4 opens the menu, one at 3 just moves. Unfinished input method text, a
      // selection or a held key also leave it to the field.
      if (!currentItem() || f.hasMarkedText || f.selectionLength != 0 || f.selectionStart != f.textLength || isRepeat) {
        return false;
      }
      openActionsMenu();
      return true;
    }
    case FieldCommand::insertNewline: activateSelection(); return true;
    case FieldCommand::insertTab:
      // Tab is used up even when the item takes no arguments.
      if (auto item = currentItem(); item && item->acceptsArgs) openArgumentBar(*item);
      return true;
    case FieldCommand::insertBacktab: return true;
    case FieldCommand::cancelOperation:
      // The first cancel empties the query and the next one hides the panel. selected_ goes back
      // to 0 before refreshResults, which by itself keeps the old row and only clamps it.
      if (!surface.searchText().empty()) {
        surface.setSearchText("");
        surface.clearUndo();
        selected_ = 0;
        clearMessage();
        refreshResults();
      } else {
        hide(true);
      }
      return true;
  }
  return false;
}

bool LauncherController::handleArgumentCommand(FieldCommand command) {
  switch (command) {
    case FieldCommand::insertNewline: {
      // The confirmation may be answered after argumentItem_ was reset, so the callback owns
      // copies of the item and its arguments. Its weak reference turns a late answer into nothing
      // once the controller is gone.
      const Item item = *argumentItem_;
      // The whole text is passed as one argument: "a b" stays a single element, and an empty field
      // gives one empty string.
      std::vector<std::string> args{deps_.surface->argumentText()};
      if (item.dangerous) {
        confirmDangerous(item, [weak = weak_from_this(), item, args] {
          if (auto self = weak.lock()) self->launch(item, args);
        });
      } else {
        launch(item, std::move(args));
      }
      return true;
    }
    case FieldCommand::insertBacktab:
    case FieldCommand::cancelOperation: closeArgumentBar(true); return true;
    case FieldCommand::insertTab:
    case FieldCommand::moveUp:
    case FieldCommand::moveDown: return true;
    case FieldCommand::moveRight: return false;
  }
  return false;
}

void LauncherController::hideThenShow(AppWindow route, WindowRequest request) {
  // The router is locked before hiding, so when it is gone the panel stays up instead of vanishing
  // with nothing in its place.
  auto router = router_.lock();
  if (!router) return;
  hide(false);
  router->show(route, std::move(request));
}

bool LauncherController::keyEquivalent(const KeyEquivalent& key) {
  if (!key.exactlyCommand || key.key.empty()) return false;
  const std::string& k = key.key;
  auto& surface = *deps_.surface;
  if (k == "w") {
    hide(true);
    return true;
  }
  if (k == "," || k == "l") {
    // Reported as unhandled without a router, since hideThenShow would do nothing.
    if (router_.expired()) return false;
    hideThenShow(k == "," ? AppWindow::settings : AppWindow::manager);
    return true;
  }
  // Tested ahead of the argument bar check because pasting works in both modes.
  if (k == "v") return pasteText();
  // While the argument bar is open, the item keys below are out of reach, so ⌘1 can't launch a row
  // behind it.
  if (argumentItem_) {
    if (k != "c") return false;
    surface.copySelection(Field::arguments);
    return true;
  }
  if (k.size() == 1 && k[0] >= '1' && k[0] <= '9') {
    // '3' - '1' = 2, the third row. A digit past the last visible row does nothing but still
    // counts as handled.
    const int row = k[0] - '1';
    if (row < visibleCount_) {
      selected_ = row;
      surface.selectRow(row);
      activateSelection();
    }
    return true;
  }
  if (k == "\r") {
    revealCurrent();
  } else if (k == "t") {
    openCurrentInTerminal();
  } else if (k == "n") {
    hideThenShow(AppWindow::quickEditor, QuickEditorRequest::newCommand(""));
  } else if (k == "e") {
    editCurrent();
  } else if (k == "k") {
    openActionsMenu();
  } else if (k == "c") {
    // Selected query text takes precedence over copying the current item.
    if (surface.focusedField() == Field::search && surface.fieldState(Field::search).selectionLength >= 1) {
      surface.copySelection(Field::search);
    } else {
      copyCurrent();
    }
  } else {
    return false;
  }
  return true;
}

void LauncherController::activateSelection() {
  if (selected_ < 0 || selected_ >= visibleCount_ || static_cast<std::size_t>(selected_) >= items_.size()) return;
  // A copy, so the item stays valid whatever launching or hiding does to items_.
  const Item item = items_[static_cast<std::size_t>(selected_)];
  if (item.kind == ItemKind::create) {
    hideThenShow(AppWindow::quickEditor, QuickEditorRequest::newCommand(trimBlanks(deps_.surface->searchText())));
    return;
  }
  if (item.dangerous) {
    confirmDangerous(item, [weak = weak_from_this(), item] {
      if (auto self = weak.lock()) self->launch(item, {});
    });
    return;
  }
  launch(item, {});
}

void LauncherController::openArgumentBar(const Item& item) {
  auto& surface = *deps_.surface;
  // From here on fieldCommand sends commands to handleArgumentCommand. The item is copied, so
  // later searches can't change what Return launches.
  argumentItem_ = item;
  surface.showArgumentBar(item.title);
  surface.clearUndo();
  surface.setShowsActionHint(false);
  surface.setSearchFieldHidden(true);
  clearMessage();
  layoutPanel();
  surface.focus(Field::arguments);
}

void LauncherController::closeArgumentBar(bool focusSearch) {
  // Closing twice is harmless, and focusSearch = false leaves the focus alone.
  if (!argumentItem_) return;
  auto& surface = *deps_.surface;
  argumentItem_.reset();
  surface.hideArgumentBar();
  surface.clearUndo();
  // The hint follows the present setting, not its state when the bar opened.
  surface.setShowsActionHint(settings().showActionHint);
  surface.setSearchFieldHidden(false);
  if (focusSearch) {
    surface.focus(Field::search);
    surface.moveSearchCaretToEnd();
  }
  layoutPanel();
}

void LauncherController::actionHintPressed() {
  later([](LauncherController& self) { self.openActionsMenu(); });
}

void LauncherController::openActionsMenu() {
  const auto item = currentItem();
  if (!item || selected_ >= visibleCount_) return;
  auto& surface = *deps_.surface;
  // runActionsMenu returns only once the menu is done. The flag covers that whole time, because
  // respondToKeyLoss ignores a lost keyboard only while a menu is open.
  menuOpen_ = true;
  const auto chosen = surface.runActionsMenu(selected_, actionMenuEntries(*item, isItemRunning(item->key)));
  menuOpen_ = false;
  // The panel may have been hidden while the menu was up; only a visible one takes the keyboard
  // back, in the field of the current mode.
  if (surface.isVisible()) surface.present(argumentItem_ ? Field::arguments : Field::search);
  if (chosen) {
    // Runs later, so action and item are captured by value and don't depend on the selection at
    // that time.
    later([action = *chosen, item = *item](LauncherController& self) { self.perform(action, item); });
  }
}

}  // namespace quorvel_app::launcher
