#include "quorvel_app/shell_views/main_menu_keys.hpp"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QWidget>

#include "quorvel_app/shell_views/application_windows.hpp"

namespace quorvel_app::shell_views {
namespace {

QKeySequence keysOf(const MainMenuEntry& entry) {
  return QKeySequence(QStringLiteral("Ctrl+") + (entry.shift ? QStringLiteral("Shift+") : QString()) +
                      QString::fromStdString(entry.key).toUpper());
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
    if (entry.separator || entry.action == MainMenuAction::none) continue;
    auto* action = new QAction(QString::fromStdString(entry.title), this);
    action->setShortcut(keysOf(entry));
    const MainMenuAction chosen = entry.action;
    // Queued: the quit may close the very window whose shortcut this is.
    QObject::connect(action, &QAction::triggered, this, [onAction, chosen] { onAction(chosen); },
                     Qt::QueuedConnection);
    actions_.append(action);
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

void MainMenuKeys::attach(QWidget& window) const {
  // A window keeps one of each action however often it shows.
  if (takesMenuKeys(window)) window.addActions(actions_);
}

}  // namespace quorvel_app::shell_views
