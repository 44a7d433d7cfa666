#include "quorvel_app/shell_views/tray_menu.hpp"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QKeySequence>

namespace quorvel_app::shell_views {
namespace {
// QAction reads "&" as a mnemonic marker; doubling it shows the text as it is.
QString plainActionText(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }
}  // namespace

void fillMenu(QMenu& menu, const std::vector<MenuRow>& rows, const std::function<void(MenuAction)>& onAction) {
  menu.clear();
  for (const auto& row : rows) {
    if (row.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(plainActionText(row.title));
    action->setEnabled(row.enabled);
    if (!row.keyEquivalent.empty()) {
      action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(row.keyEquivalent).toUpper()));
    }
    if (row.action != MenuAction::none) {
      const MenuAction chosen = row.action;
      // Queued: the action may rebuild this very menu, which must not happen inside the action's own signal.
      QObject::connect(
          action, &QAction::triggered, &menu, [onAction, chosen] { onAction(chosen); }, Qt::QueuedConnection);
    }
  }
}

bool TrayMenu::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayMenu::TrayMenu(std::shared_ptr<MenuBarModel> model, const QString& iconPath, const QString& accessibleName)
    : model_(std::move(model)), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
  menu_->setObjectName(QStringLiteral("menubar.menu"));
  menu_->setAccessibleName(accessibleName);
  icon_->setIcon(QIcon(iconPath));
  icon_->setToolTip(accessibleName);
  icon_->setContextMenu(menu_.get());
  // The tray shows the context menu on a right click by itself; a left click (Trigger) pops the same menu up at
  // the pointer, so that either button opens it.
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, menu_.get(), [menu = menu_.get()](auto reason) {
    if (reason == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
  });
  rebuildMenu();
  icon_->show();
}

TrayMenu::~TrayMenu() {
  icon_->hide();
  icon_->setContextMenu(nullptr);
}

void TrayMenu::rebuildMenu() {
  std::weak_ptr<MenuBarModel> weak = model_;
  fillMenu(*menu_, model_->rows(), [weak](MenuAction action) {
    if (auto model = weak.lock()) model->trigger(action);
  });
}

}  // namespace quorvel_app::shell_views
