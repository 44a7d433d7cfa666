/*
 * Makes the fields, links, hints and margin-free layouts that the account pages are put together
 * from, and carries out text binding and the replacement of rows. Binding runs both ways: typing
 * goes straight to the write callback, and each refresh reads the model back into the field. The
 * factories return objects without a parent, so the caller takes them over by adding them to a
 * layout or widget.
 */
#include "page_base.hpp"

#include <QBoxLayout>
#include <QProgressBar>

namespace quorvel_app::account_views {

QLabel* fieldLabel(const QString& text) {
  auto* label = kit::label(text, "body");
  label->setFixedWidth(72);
  return label;
}

QWidget* fieldLead() {
  auto* lead = new QWidget;
  lead->setFixedWidth(72);
  return lead;
}

kit::TextField* makeTextField(const QString& prompt, std::string_view identifier, int width) {
  auto* field = new kit::TextField(prompt);
  field->setMaximumWidth(width);
  // Keeps the minimum from exceeding the maximum: a width of 320 gives a minimum of 80, a width of
  // 60 gives 60.
  field->setMinimumWidth(std::min(width, 80));
  kit::identify(field, identifier);
  field->setAccessibleDescription(prompt);
  return field;
}

kit::SecureField* makeSecretField(const QString& prompt, std::string_view identifier, bool plain) {
  constexpr int kSecretWidth = 320;
  auto* field = new kit::SecureField(prompt, plain);
  field->setFixedWidth(kSecretWidth);
  kit::identify(field, identifier);
  field->setAccessibleDescription(prompt);
  return field;
}

kit::LinkButton* makeLink(const QString& title, std::string_view identifier, ColorName color) {
  auto* link = new kit::LinkButton(title, color);
  kit::identify(link, identifier);
  return link;
}

kit::LinkButton* makeChoice(std::string_view identifier) {
  auto* choice = makeLink({}, identifier, ColorName::text);
  choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return choice;
}

void setChoice(QPushButton* choice, const QString& title, bool selected) {
  const QString text = (selected ? QStringLiteral("◉  ") : QStringLiteral("○  ")) + title;
  // Setting the text only when it differs spares a repaint on each refresh.
  if (choice->text() != text) choice->setText(text);
  choice->setAccessibleDescription(selected ? QStringLiteral("1") : QStringLiteral("0"));
}

QWidget* makeLoadingHint(const QString& text, std::string_view identifier) {
  auto* hint = new QWidget;
  auto* layout = new QHBoxLayout(hint);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(space("s2"));
  auto* spinner = new QProgressBar;
  // A range from 0 to 0 makes Qt show a moving busy bar instead of a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(48, 6);
  layout->addWidget(spinner);
  auto* label = kit::paragraph(text, "caption", FontWeight::regular, ColorName::text2);
  // setLoadingText finds the label by this name, so the two strings must stay equal.
  label->setObjectName(QStringLiteral("text"));
  layout->addWidget(label);
  layout->addStretch();
  kit::identify(hint, identifier);
  hint->setAccessibleDescription(text);
  return hint;
}

void setLoadingText(QWidget* hint, const QString& text) {
  if (auto* label = hint->findChild<QLabel*>(QStringLiteral("text")); label && label->text() != text) {
    label->setText(text);
    hint->setAccessibleDescription(text);
  }
}

QHBoxLayout* row(int spacing) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QVBoxLayout* column(int spacing) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

void AccountPageWidget::bindText(QLineEdit* field, std::function<std::string()> read,
                                 std::function<void(std::string)> write) {
  // setText does not emit textEdited, so the refresher below cannot echo the model's own text back
  // into it.
  QObject::connect(field, &QLineEdit::textEdited, field, [write](const QString& text) { write(text.toStdString()); });
  onRefresh([field, read] {
    const auto text = QString::fromStdString(read());
    // Rewriting an equal text would move the cursor to the end while the user types in the middle.
    if (field->text() != text) field->setText(text);
  });
}

// Reaches fields at any depth. Clearing does not emit textEdited, so the bound model texts are not
// changed here, and a later refresh fills the fields from them.
void AccountPageWidget::clearFields() {
  for (auto* field : findChildren<QLineEdit*>()) field->clear();
}

}  // namespace quorvel_app::account_views

namespace quorvel_app::account_views {

RowsBox::RowsBox(int spacing) : layout_(column(spacing)) { setLayout(layout_); }

void RowsBox::clearRows() {
  // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
  while (auto* item = layout_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
      // beside the new ones.
      widget->hide();
      widget->deleteLater();
    } else if (auto* inner = item->layout()) {
      auto* holder = new QWidget;
      holder->setLayout(inner);
      holder->deleteLater();
    }
    delete item;
  }
}

void RowsBox::addRow(QWidget* rowWidget) { layout_->addWidget(rowWidget); }

// Wrapping the layout in a widget lets clearRows hide and delete it like any other row.
void RowsBox::addRowLayout(QLayout* rowLayout) {
  auto* holder = new QWidget;
  holder->setLayout(rowLayout);
  layout_->addWidget(holder);
}

}  // namespace quorvel_app::account_views
