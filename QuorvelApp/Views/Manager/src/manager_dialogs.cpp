// The manager window's dialogs: the unsaved-edits prompt, the confirmation of deleting the selection and the
// category dialog. Each runs window-modal without blocking the event loop.
#include <memory>

#include <QPushButton>
#include <QTimer>

#include "delete_confirmation.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {

// The box deletes itself on closing, so a caller that keeps the pointer must clear it in finished.
// It is returned unopened, for the buttons to be added first.
kit::Confirmation* confirmation(QWidget* parent, const QString& title, const QString& message) {
  auto* box = new kit::Confirmation(title, message, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  kit::identify(box, ids::confirmDialog);
  return box;
}
}  // namespace

void ManagerView::showPendingPrompt() {
  // One prompt at a time: further requests are ignored until finished clears the pointer.
  if (pendingPrompt_) return;
  pendingPrompt_ = confirmation(this, kit::qs(texts::unsavedPromptTitle), kit::qs(texts::unsavedMessage));
  pendingPrompt_->addButton(kit::qs(texts::backToEditing), kit::Confirmation::Role::cancel, ids::confirmCancel);
  auto* discard =
      pendingPrompt_->addButton(kit::qs(texts::dontSave), kit::Confirmation::Role::destructive, ids::confirmSecondary);
  auto* save =
      pendingPrompt_->addButton(kit::qs(texts::saveAndContinue), kit::Confirmation::Role::primary, ids::confirmPrimary);
  pendingPrompt_->setDefaultButton(save);
  // open() returns at once, so the flag must outlive this function; both handlers share it.
  // buttonClicked has to arrive before finished, or an answer would be followed by a cancel.
  auto answered = std::make_shared<bool>(false);
  connect(pendingPrompt_, &kit::Confirmation::buttonClicked, this,
          [this, save, discard, answered](QAbstractButton* clicked) {
            *answered = true;
            // The back button has no test of its own and falls through to cancel.
            model_->resolvePending(clicked == save      ? manager::PendingChoice::save
                                   : clicked == discard ? manager::PendingChoice::discard
                                                        : manager::PendingChoice::cancel);
          });
  // Dismissing in any other way counts as going back to editing. A save that could not start yet (another one is
  // running) leaves the action held, so the prompt comes back for it instead of dropping it.
  connect(pendingPrompt_, &QDialog::finished, this, [this, answered] {
    // Cleared before the prompt can be asked for again, or the guard at the top of
    // showPendingPrompt() would turn it away. The zero timer lets this box finish closing first,
    // and pending() is asked again because the action may have been settled meanwhile.
    pendingPrompt_ = nullptr;
    if (!*answered) model_->resolvePending(manager::PendingChoice::cancel);
    if (!model_->pending()) return;
    QTimer::singleShot(0, this, [this] {
      if (model_->pending()) showPendingPrompt();
    });
  });
  pendingPrompt_->open();
}

void ManagerView::showDeleteSelection() {
  if (deletePrompt_) return;
  // The count is taken when the prompt opens: with three entries selected, "3" stands between
  // prefix and suffix.
  const QString title =
      kit::qs(texts::deleteManyPrefix) + QString::number(model_->selection().size()) + kit::qs(texts::deleteManySuffix);
  auto confirmation = makeDeleteConfirmation(this, title);
  deletePrompt_ = confirmation.box;
  QPushButton* remove = confirmation.remove;
  // Only the remove button acts; other buttons just close the box.
  connect(deletePrompt_, &kit::Confirmation::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
    if (clicked == remove) model_->deleteSelected();
  });
  // Runs however the box closes, after a deletion too, so the model's confirm flag never stays set
  // without a prompt on screen.
  connect(deletePrompt_, &QDialog::finished, this, [this] {
    deletePrompt_ = nullptr;
    model_->setConfirmDelete(false);
  });
  deletePrompt_->open();
}

// No member keeps this dialog, since nothing has to find it again; it deletes itself on closing.
void ManagerView::showCategoryDialog() {
  auto* dialog = new kit::FieldDialog(kit::qs(texts::categoryDialogTitle), {}, kit::qs(texts::promptCategory), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  kit::identify(dialog, ids::categoryDialog);
  kit::identify(dialog->field(), ids::categoryInput);
  dialog->addButton(kit::qs(texts::cancel), kit::Confirmation::Role::cancel, ids::confirmCancel);
  auto* save = dialog->addButton(kit::qs(texts::save), kit::Confirmation::Role::primary, ids::categorySave);
  dialog->setDefaultButton(save);
  // The field is read while the dialog is still alive, inside its own signal. The text is passed
  // on as typed, so an empty field sends an empty category.
  connect(dialog, &kit::Confirmation::buttonClicked, this, [this, dialog, save](QAbstractButton* clicked) {
    if (clicked == save) model_->setSelectedCategory(dialog->field()->text().toStdString());
  });
  dialog->open();
}

}  // namespace quorvel_app::manager_views
