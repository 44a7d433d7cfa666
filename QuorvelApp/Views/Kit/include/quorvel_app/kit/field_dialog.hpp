#pragma once
// A confirmation that asks for one line of text: the title, the message when given, a kit text field at the full
// width showing `prompt`, then the row of kit buttons. The field has the keyboard when the dialog shows, so typing
// goes there at once; Return still answers the default button and Escape the cancel button.

#include "quorvel_app/kit/confirmation.hpp"

namespace quorvel_app::kit {

class TextField;

class FieldDialog : public Confirmation {
  Q_OBJECT
 public:
  FieldDialog(const QString& title, const QString& message, const QString& prompt, QWidget* parent = nullptr);

  TextField* field() const { return field_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TextField* field_;
};

}  // namespace quorvel_app::kit
