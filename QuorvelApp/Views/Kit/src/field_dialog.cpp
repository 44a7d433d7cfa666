#include "quorvel_app/kit/field_dialog.hpp"

#include "quorvel_app/kit/token_text_field.hpp"

namespace quorvel_app::kit {

FieldDialog::FieldDialog(const QString& title, const QString& message, const QString& prompt, QWidget* parent)
    : Confirmation(title, message, parent), field_(new TextField(prompt, this)) {
  addContent(field_);
}

void FieldDialog::showEvent(QShowEvent* event) {
  // The field, not the default button chosen before, has the keyboard.
  field_->setFocus(Qt::OtherFocusReason);
  Confirmation::showEvent(event);
}

}  // namespace quorvel_app::kit
