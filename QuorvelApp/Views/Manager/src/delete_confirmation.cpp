/*
 * Builds the dialog shown before a deletion and returns it unopened with its delete button, so the
 * caller can connect its handlers, tell which button was clicked, and then open it.
 */
#include "delete_confirmation.hpp"

#include <QPushButton>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

DeleteConfirmation makeDeleteConfirmation(QWidget* parent, const QString& title) {
  auto* box = new kit::Confirmation(title, QString::fromUtf8(texts::backupNote), parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Blocks only the parent's window, not the whole application.
  box->setWindowModality(Qt::WindowModal);
  kit::identify(box, ids::confirmDialog);
  auto* cancel = box->addButton(QString::fromUtf8(texts::cancel), kit::Confirmation::Role::cancel, ids::confirmCancel);
  auto* remove =
      box->addButton(QString::fromUtf8(texts::deleteAction), kit::Confirmation::Role::destructive, ids::confirmPrimary);
  box->setDefaultButton(cancel);
  return {box, remove};
}

}  // namespace quorvel_app::manager_views
