#include "delete_confirmation.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "kit_bridge.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

DeleteConfirmation makeDeleteConfirmation(QWidget* parent, const QString& title) {
  auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(QString::fromUtf8(texts::backupNote));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  ui::identify(box, ids::confirmDialog);
  auto* remove = box->addButton(QString::fromUtf8(texts::deleteAction), QMessageBox::DestructiveRole);
  ui::identify(remove, ids::confirmPrimary);
  ui::setTextColor(remove, "dangerFg");
  remove->setAutoDefault(false);
  auto* cancel = box->addButton(QString::fromUtf8(texts::cancel), QMessageBox::RejectRole);
  ui::identify(cancel, ids::confirmCancel);
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  cancel->setFocus();
  return {box, remove};
}

}  // namespace quorvel_app::manager_views
