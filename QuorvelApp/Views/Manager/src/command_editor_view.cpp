/*
 * Builds the editor pane: a scrolling form under an error bar and an unsaved-edits bar, with a
 * fixed row of buttons below. The buttons only call the manager model; its property notifications
 * come back through one observer, and refresh() then sets the widgets from the model's state.
 * Deleting takes a detour through the model as well: the button raises a flag, the flag's
 * notification opens the dialog, and the dialog's answer deletes or just lowers the flag.
 */
#include "quorvel_app/manager_views/command_editor_view.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "delete_confirmation.hpp"
#include "draft_fields.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

CommandEditorView::CommandEditorView(std::shared_ptr<manager::ManagerModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  kit::identify(this, ids::editorPane);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A click on a button of the form (which takes no focus) would otherwise hand the keyboard to the scroll area.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  const int pad = kit::space("s4");
  column->setContentsMargins(pad, pad, pad, pad);
  column->setSpacing(kit::space("s3"));
  error_ = new kit::InfoBar(kit::Tone::danger, kit::qs(texts::notSavedTitle), {}, {}, {}, content);
  kit::identify(error_, ids::editorError);
  unsaved_ = new kit::InfoBar(kit::Tone::warning, kit::qs(texts::unsavedTitle), kit::qs(texts::unsavedMessage), {}, {},
                              content);
  kit::identify(unsaved_, ids::editorUnsaved);
  fields_ = new DraftFields(DraftFields::Mode::full, *model_, content);
  column->addWidget(error_);
  column->addWidget(unsaved_);
  column->addWidget(fields_);
  // Keeps a form shorter than the viewport at the top instead of spreading its parts.
  column->addStretch();
  scroll->setWidget(content);
  // The stretch gives the form all spare height, so the button row stays in sight at the bottom
  // while the form scrolls.
  layout->addWidget(scroll, 1);

  layout->addWidget(new kit::Divider(Qt::Horizontal, this));

  auto* bar = new QHBoxLayout();
  const int barPad = kit::space("s3");
  bar->setContentsMargins(barPad, barPad, barPad, barPad);
  bar->setSpacing(kit::space("s2"));
  delete_ = new kit::LinkButton(kit::qs(texts::deleteCommand), kit::ColorName::dangerFg);
  kit::identify(delete_, ids::editorDelete);
  connect(delete_, &QAbstractButton::clicked, this, [this] { model_->setConfirmDeleteCurrent(true); });
  discard_ = new kit::LinkButton(kit::qs(texts::discard), kit::ColorName::text2);
  kit::identify(discard_, ids::editorDiscard);
  connect(discard_, &QAbstractButton::clicked, this, [this] { model_->revertCurrent(); });
  save_ = new kit::PrimaryButton(kit::qs(texts::save));
  kit::identify(save_, ids::editorSave);
  connect(save_, &QAbstractButton::clicked, this, [this] {
    if (save_->isEnabled()) model_->save();
  });
  auto* saveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  saveShortcut->setContext(Qt::WindowShortcut);
  // The shortcut works from anywhere in the window, so it repeats the button's conditions: nothing
  // is saved while saving is disabled or the pane is hidden.
  connect(saveShortcut, &QShortcut::activated, save_, [this] {
    if (save_->isEnabled() && save_->isVisible()) model_->save();
  });
  bar->addWidget(delete_);
  bar->addStretch();
  bar->addWidget(discard_);
  bar->addWidget(save_);
  // The buttons were made without a parent and get this pane as theirs here. refresh() has to come
  // later, since showing a widget without a parent opens it as a window.
  layout->addLayout(bar);

  token_ = model_->observe([this](manager::ManagerProperty property) {
    using P = manager::ManagerProperty;
    // A new command opens with the keyboard in its alias; later changes of its draft (a new argument row) leave
    // the focus where it is.
    if (property == P::current) aliasTakesFocus_ = model_->current() == 0;
    // Runs before the focus step below, so the fields already show the new draft when the alias
    // takes the keyboard.
    if (property == P::draft || property == P::editorError || property == P::busy) refresh();
    // The flag waits for a notification that finds a draft, and is cleared at once so that later
    // edits do not pull the focus back.
    if (property == P::draft && aliasTakesFocus_ && model_->draft()) {
      aliasTakesFocus_ = false;
      fields_->focusAlias();
    }
    // The value is checked too, because closing the dialog sets the flag to false and must not
    // open another one.
    if (property == P::confirmDeleteCurrent && model_->confirmDeleteCurrent()) showDeleteConfirmation();
  });
  refresh();
}

// The model is shared and may outlive this view; an observer left behind would call into a
// destroyed object.
CommandEditorView::~CommandEditorView() { model_->unobserve(token_); }

void CommandEditorView::refresh() {
  const auto& error = model_->editorError();
  error_->setVisible(error.has_value());
  if (error) {
    error_->setMessage(QString::fromStdString(*error));
    error_->setAccessibleDescription(QString::fromStdString(*error));
  }
  const bool changed = model_->hasUnsavedEdits();
  unsaved_->setVisible(changed);
  fields_->refresh();
  const auto& draft = model_->draft();
  // Id 0 marks a draft that is not stored yet, so there is nothing to delete.
  const bool existing = draft && draft->id() != 0;
  delete_->setVisible(existing);
  discard_->setEnabled(changed);
  // A new draft can be saved untouched, an existing one only after a change, and neither while the
  // model is busy.
  save_->setEnabled(draft && !model_->busy() && (changed || !existing));
}

void CommandEditorView::takeKeyboard() {
  if (model_->draft()) fields_->giveAliasKeyboard();
}

void CommandEditorView::showDeleteConfirmation() {
  // A non-null confirm_ means a dialog is still open, so a repeated request adds no second one.
  if (confirm_) return;
  auto confirmation = makeDeleteConfirmation(this, kit::qs(texts::deleteOneTitle));
  confirm_ = confirmation.box;
  QPushButton* remove = confirmation.remove;
  connect(confirm_, &kit::Confirmation::buttonClicked, this, [this, remove](QAbstractButton* clicked) {
    if (clicked == remove) model_->deleteCurrent();
  });
  // Every way of closing ends here. The box deletes itself, so the pointer must be dropped, and
  // the flag is lowered so that the next request starts afresh.
  connect(confirm_, &QDialog::finished, this, [this] {
    confirm_ = nullptr;
    model_->setConfirmDeleteCurrent(false);
  });
  confirm_->open();
}

}  // namespace quorvel_app::manager_views
