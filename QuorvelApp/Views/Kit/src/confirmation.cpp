/*
 * Asks the user a question in a window-modal dialog with a heading, an optional message and a row
 * of buttons, and remembers which button answered it. Clicks, Escape and Return end in the same
 * click handler, which stores the button, emits buttonClicked and closes the dialog. confirm()
 * runs one such dialog and reports whether its destructive button was pressed, unless an answer
 * stored through setConfirmAnswer() replaces the dialog.
 */
#include "quorvel_app/kit/confirmation.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "follow_theme.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/metrics.hpp"

namespace quorvel_app::kit {
namespace {

// The two parts work independently: with `asked` set and no answer, the title is reported and the
// dialog still opens.
struct ConfirmOverride {
  std::optional<bool> answer;
  std::function<void(const QString&)> asked;
};

ConfirmOverride& confirmOverride() {
  static ConfirmOverride state;
  return state;
}

}  // namespace

Confirmation::Confirmation(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  setAccessibleName(title);
  setWindowModality(Qt::WindowModal);
  setMinimumWidth(kMinimumWidth);
  const int s5 = space("s5");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(s5, s5, s5, s5);
  column_->setSpacing(space("s3"));
  QLabel* heading = label(title, "section", FontWeight::semibold);
  heading->setWordWrap(true);
  column_->addWidget(heading);
  if (!message.isEmpty()) {
    QLabel* text = label(message, "body", FontWeight::regular, ColorName::text2);
    text->setWordWrap(true);
    column_->addWidget(text);
  }
  column_->addSpacing(space("s2"));
  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(space("s2"));
  // The stretch comes first and takes the spare width, which pushes the buttons to the row's far
  // end.
  buttons_->addStretch(1);
  column_->addLayout(buttons_);
  fill(this, ColorName::bg);
}

QPushButton* Confirmation::addButton(const QString& title, Role role, std::string_view identifier) {
  QPushButton* button = nullptr;
  switch (role) {
    case Role::cancel: button = new SecondaryButton(title, kit::size("controlH"), this); break;
    case Role::primary: button = new PrimaryButton(title, this); break;
    case Role::destructive: button = new DangerButton(title, this); break;
  }
  if (!identifier.empty()) identify(button, identifier);
  // Push buttons in a QDialog are auto-default otherwise, and the focused one would take over from
  // the button chosen in setDefaultButton().
  button->setAutoDefault(false);
  if (role == Role::cancel) cancel_ = button;
  buttons_->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, button] {
    // The first click settles the answer: a second one, for instance from a slot on buttonClicked,
    // neither replaces it nor calls done() again.
    if (clicked_) return;
    clicked_ = button;
    Q_EMIT buttonClicked(button);
    done(button == cancel_ ? QDialog::Rejected : QDialog::Accepted);
  });
  return button;
}

void Confirmation::addContent(QWidget* content) {
  // Before the gap that sets the buttons apart.
  column_->insertWidget(column_->indexOf(buttons_) - 1, content);
}

// Return and Space both press the default button, so it shows the focus ring from the start.
void Confirmation::setDefaultButton(QPushButton* button) {
  button->setDefault(true);
  giveKeyboardFocus(button);
}

void Confirmation::keyPressEvent(QKeyEvent* event) {
  // Going through the button records it in clicked_ and emits buttonClicked, which QDialog's own
  // Escape handling would not do.
  if (event->key() == Qt::Key_Escape && cancel_) {
    cancel_->click();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    for (auto* button : findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isEnabled()) {
        button->click();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& primaryTitle,
             const QString& cancelTitle, std::string_view primaryIdentifier, std::string_view cancelIdentifier) {
  ConfirmOverride& override = confirmOverride();
  if (override.asked) override.asked(title);
  if (override.answer) return *override.answer;
  Confirmation dialog(title, message, parent);
  QPushButton* cancel = dialog.addButton(cancelTitle, Confirmation::Role::cancel, cancelIdentifier);
  QPushButton* primary = dialog.addButton(primaryTitle, Confirmation::Role::destructive, primaryIdentifier);
  dialog.setDefaultButton(cancel);
  dialog.exec();
  // Closing the dialog by other means than the primary button counts as a no.
  return dialog.clickedButton() == primary;
}

// Replaces both parts at once; an empty optional with an empty function brings the plain dialog
// back.
void setConfirmAnswer(std::optional<bool> answer, std::function<void(const QString&)> asked) {
  confirmOverride() = {answer, std::move(asked)};
}

}  // namespace quorvel_app::kit
