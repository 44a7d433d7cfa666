/*
 * Translates Qt key codes and modifiers into the launcher's own key terms, through two functions
 * that keep no state. The surface's event filter asks keyEquivalentFor first, which claims each
 * combination with Ctrl, and hands the rest to fieldCommandFor. A key that yields nothing from
 * both is left to the text field.
 */
#include "quorvel_app/launcher_views/key_mapping.hpp"

#include <string>

namespace quorvel_app::launcher_views {

using launcher::FieldCommand;

std::optional<FieldCommand> fieldCommandFor(int key, Qt::KeyboardModifiers modifiers) {
  // Enter on the keypad carries KeypadModifier, which would make the NoModifier comparisons below
  // fail.
  const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
  if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && held == Qt::ShiftModifier)) return FieldCommand::insertBacktab;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (held == Qt::NoModifier || held == Qt::ShiftModifier)) {
    return FieldCommand::insertNewline;
  }
  if (held != Qt::NoModifier) return std::nullopt;
  switch (key) {
    case Qt::Key_Up: return FieldCommand::moveUp;
    case Qt::Key_Down: return FieldCommand::moveDown;
    case Qt::Key_Right: return FieldCommand::moveRight;
    case Qt::Key_Tab: return FieldCommand::insertTab;
    case Qt::Key_Escape: return FieldCommand::cancelOperation;
    default: return std::nullopt;
  }
}

std::optional<launcher::KeyEquivalent> keyEquivalentFor(int key, Qt::KeyboardModifiers modifiers) {
  if (!(modifiers & Qt::ControlModifier)) return std::nullopt;
  launcher::KeyEquivalent out;
  out.exactlyCommand = modifiers == Qt::ControlModifier;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    out.key = "\r";
  } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Ctrl+Shift+C gives 'a' + 2, so "c"; the Shift shows only in exactlyCommand being false.
    out.key = std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  } else if (key >= 0x20 && key < 0x7F) {
    out.key = std::string(1, static_cast<char>(key));
  }
  // Ctrl with another key, such as Up, still returns a value with key left unset, so the caller
  // treats it as a Ctrl combination.
  return out;
}

}  // namespace quorvel_app::launcher_views
