#pragma once
// The large single-line field of the query (and, a second time, of the arguments). Keeps whether an input
// method is composing (the marked text) and reports only the user's changes.

#include <QLineEdit>

#include "quorvel_app/launcher_views/launcher_style.hpp"

namespace quorvel_app::launcher_views {

class SearchField : public QLineEdit {
  Q_OBJECT
 public:
  SearchField(const QString& placeholder, const QString& objectName, const QString& accessibleName,
              QWidget* parent = nullptr);

  void applyStyle(const LauncherStyle& style);
  bool hasMarkedText() const { return composing_; }
  // Sets the text without a change report; the undo history is cleared, as it is with any programmatic text.
  void setTextQuietly(const QString& text);
  // Forgets the undo history, keeping text and caret.
  void clearUndo();

 Q_SIGNALS:
  void userTextChanged();

 protected:
  void inputMethodEvent(QInputMethodEvent* event) override;
  // The field's own menu (cut, copy, paste...) opens in the panel's look, as every menu of the panel does.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QPalette menuPalette_;
  bool quiet_ = false;
  bool composing_ = false;
};

}  // namespace quorvel_app::launcher_views
