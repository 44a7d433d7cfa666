#include "quorvel_app/shell_views/main_menu_keys.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMetaMethod>
#include <QWidget>

#include "quorvel_app/shell_views/application_windows.hpp"

namespace quorvel_app::shell_views {
namespace {

QKeySequence keysOf(const MainMenuEntry& entry) {
  return QKeySequence(QStringLiteral("Ctrl+") + (entry.shift ? QStringLiteral("Shift+") : QString()) +
                      QString::fromStdString(entry.key).toUpper());
}

// The focused widget's slot of an editing entry ("copy()", …); nothing for the other entries.
const char* slotOf(MainMenuAction action) {
  switch (action) {
    case MainMenuAction::undo: return "undo()";
    case MainMenuAction::redo: return "redo()";
    case MainMenuAction::cut: return "cut()";
    case MainMenuAction::copy: return "copy()";
    case MainMenuAction::paste: return "paste()";
    case MainMenuAction::selectAll: return "selectAll()";
    case MainMenuAction::none:
    case MainMenuAction::quit: break;
  }
  return nullptr;
}

// The editing entry goes to the focused widget when it has the slot; otherwise nothing answers, as on a Mac.
void editFocusedWidget(const char* slot) {
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return;
  const int index = focused->metaObject()->indexOfSlot(slot);
  if (index >= 0) focused->metaObject()->method(index).invoke(focused);
}

// Ordinary windows and panels (the launcher) take the keys; dialogs and prompts answer their own question, and
// the tray icon's window never has the keyboard.
bool takesMenuKeys(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  return (type == Qt::Window || type == Qt::Tool) && !isTrayIconWindow(window);
}

}  // namespace

MainMenuKeys::MainMenuKeys(const MainMenuModel& model, std::function<void(MainMenuAction)> onAction) {
  for (const auto& entry : model.appEntries) {
    const MainMenuAction chosen = entry.action;
    add(entry, [onAction, chosen] { onAction(chosen); });
  }
  for (const auto& entry : model.editEntries) {
    if (const char* slot = slotOf(entry.action)) add(entry, [slot] { editFocusedWidget(slot); });
  }
  for (QWidget* window : QApplication::topLevelWidgets()) attach(*window);
  QCoreApplication::instance()->installEventFilter(this);
}

MainMenuKeys::~MainMenuKeys() {
  if (auto* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool MainMenuKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow()) attach(*widget);
  }
  return false;
}

void MainMenuKeys::add(const MainMenuEntry& entry, std::function<void()> act) {
  if (entry.separator || entry.action == MainMenuAction::none) return;
  auto* action = new QAction(QString::fromStdString(entry.title), this);
  action->setShortcut(keysOf(entry));
  // Queued: the quit may close the very window whose shortcut this is.
  QObject::connect(action, &QAction::triggered, this, std::move(act), Qt::QueuedConnection);
  actions_.append(action);
}

void MainMenuKeys::attach(QWidget& window) const {
  // A window keeps one of each action however often it shows.
  if (takesMenuKeys(window)) window.addActions(actions_);
}

}  // namespace quorvel_app::shell_views
