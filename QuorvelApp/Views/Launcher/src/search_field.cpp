/*
 * A line edit that tells the user's changes from the program's: userTextChanged() follows
 * textChanged() except while setTextQuietly() holds quiet_ set. clearUndo() builds on that to drop
 * the history without starting a new search. It also records whether an input method is composing
 * and gives its context menu a palette of its own.
 */
#include "quorvel_app/launcher_views/search_field.hpp"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>

namespace quorvel_app::launcher_views {

SearchField::SearchField(const QString& placeholder, const QString& objectName, const QString& accessibleName,
                         QWidget* parent)
    : QLineEdit(parent) {
  setFrame(false);
  setPlaceholderText(placeholder);
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // Files dropped here belong to the panel's drop target, not in the query as "file://" text.
  setAcceptDrops(false);
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!quiet_) Q_EMIT userTextChanged();
  });
}

void SearchField::applyStyle(const LauncherStyle& style) {
  setFont(style.searchFont);
  QPalette p = palette();
  p.setColor(QPalette::Text, style.text);
  p.setColor(QPalette::PlaceholderText, style.text3);
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Highlight, style.accent);
  setPalette(p);
  // The field's palette has a transparent base, so the menu is given the style's full palette
  // instead.
  menuPalette_ = style.palette;
}

void SearchField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setPalette(menuPalette_);
  // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void SearchField::setTextQuietly(const QString& value) {
  // textChanged() is emitted inside setText(), so the flag needs to be set only around that call.
  quiet_ = true;
  setText(value);
  quiet_ = false;
}

void SearchField::clearUndo() {
  const int caret = cursorPosition();
  const bool selection = hasSelectedText();
  const int start = selectionStart();
  const int length = selectedText().size();
  // Setting the text, even to itself, clears QLineEdit's undo history but also moves the caret and
  // drops the selection, which is why both are read beforehand.
  setTextQuietly(text());
  if (selection) {
    setSelection(start, length);
  } else {
    setCursorPosition(caret);
  }
}

void SearchField::inputMethodEvent(QInputMethodEvent* event) {
  // Set before the base class handles the event, because that may emit textChanged() and its
  // listeners should find the new state.
  composing_ = !event->preeditString().isEmpty();
  QLineEdit::inputMethodEvent(event);
}

}  // namespace quorvel_app::launcher_views
