/*
 * Turns the menu model into a QMenuBar whose edit entries call a slot, looked up by name, on
 * whichever widget has the focus when the entry is triggered.
 */
#include "quorvel_app/shell_views/main_menu_bar.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>

namespace quorvel_app::shell_views {
namespace {

// Bare names without parentheses, the form QMetaObject::invokeMethod() expects; null for an action
// that has no slot.
const char* slotOf(EditAction action) {
  switch (action) {
    case EditAction::undo:
      return "undo";
    case EditAction::redo:
      return "redo";
    case EditAction::cut:
      return "cut";
    case EditAction::copy:
      return "copy";
    case EditAction::paste:
      return "paste";
    case EditAction::selectAll:
      return "selectAll";
    case EditAction::none:
      break;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<QMenuBar> buildMainMenuBar(const MainMenuModel& model) {
  auto bar = std::make_unique<QMenuBar>();
  bar->addMenu(QString::fromStdString(model.appMenuTitle));
  QMenu* edit = bar->addMenu(QString::fromStdString(model.editMenuTitle));
  for (const auto& entry : model.editEntries) {
    if (entry.separator) {
      edit->addSeparator();
      continue;
    }
    QAction* action = edit->addAction(QString::fromStdString(entry.title));
    // For example, key "z" with shift set gives "Ctrl+Shift+Z".
    const QString keys = QStringLiteral("Ctrl+") + (entry.shift ? QStringLiteral("Shift+") : QString()) +
                         QString::fromStdString(entry.key).toUpper();
    action->setShortcut(QKeySequence(keys));
    const char* slot = slotOf(entry.action);
    // The slot names are string literals, so the captured pointer stays valid as long as the menu
    // does. With no focused widget or no slot, the entry does nothing.
    QObject::connect(action, &QAction::triggered, edit, [slot] {
      if (QWidget* focused = QApplication::focusWidget(); focused && slot) {
        QMetaObject::invokeMethod(focused, slot);
      }
    });
  }
  return bar;
}

}  // namespace quorvel_app::shell_views
