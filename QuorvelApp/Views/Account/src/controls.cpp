/*
 * Builds the account pages' widgets from the shared theme and keeps them in step with the model.
 * The make functions return widgets without a parent, so the caller has to place them in a layout
 * or give them an owner. Values flow both ways through bindText: typing writes to the model, and a
 * page refresh writes the model's text back to the field. RowsBox serves lists that are emptied
 * and filled again, and defers deletion of old rows to the event loop.
 */
#include "controls.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QProgressBar>

namespace quorvel_app::account_views {

namespace {
kit::Theme& theme() { return kit::Theme::shared(); }

// HexArgb puts alpha first, as Qt style sheets read an eight-digit colour: opaque red becomes
// #ffff0000.
QString colorCss(ColorName color) { return theme().color(color).name(QColor::HexArgb); }
}  // namespace

// The size is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The accessible name carries the identifier too, so text meant for the user goes in the
// accessible description, as makeTextField does with its prompt.
void setIdentifier(QWidget* widget, std::string_view identifier) {
  widget->setObjectName(qs(identifier));
  widget->setAccessibleName(qs(identifier));
}

// The cast drops any fraction: 12.5 would become 12.
int space(std::string_view key) { return static_cast<int>(theme().space(key)); }

QLabel* makeLabel(const QString& text, std::string_view role, FontWeight weight, std::optional<ColorName> color) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(theme().font(role, weight));
  if (color) setLabelColor(label, *color);
  return label;
}

void setLabelColor(QLabel* label, ColorName color) {
  // Works on a copy of the label's palette, so its other colours stay. setColor without a group
  // covers the disabled and inactive states as well.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, theme().color(color));
  label->setPalette(palette);
}

QLabel* fieldLabel(const QString& text) {
  auto* label = makeLabel(text, "body");
  label->setWordWrap(false);
  label->setFixedWidth(72);
  return label;
}

// An empty spacer as wide as fieldLabel, so a row without a label lines up with the labelled
// fields. The two widths must change together.
QWidget* fieldLead() {
  auto* lead = new QWidget;
  lead->setFixedWidth(72);
  return lead;
}

QLineEdit* makeTextField(const QString& prompt, std::string_view identifier, int width) {
  auto* field = new QLineEdit;
  field->setPlaceholderText(prompt);
  field->setMaximumWidth(width);
  // The minimum must not exceed the maximum: a width of 60 gives 60 for both, while 320 gives a
  // range of 80 to 320.
  field->setMinimumWidth(std::min(width, 80));
  field->setFixedHeight(static_cast<int>(theme().size("controlH")));
  field->setFont(theme().font("body"));
  setIdentifier(field, identifier);
  field->setAccessibleDescription(prompt);
  return field;
}

QLineEdit* makeSecretField(const QString& prompt, std::string_view identifier, bool plain) {
  auto* field = makeTextField(prompt, identifier, 320);
  // Replaces the minimum of 80 set by makeTextField, so the field ranges from 240 to 320.
  field->setMinimumWidth(240);
  if (!plain) field->setEchoMode(QLineEdit::Password);
  return field;
}

QPushButton* makeLink(const QString& title, std::string_view identifier, ColorName color) {
  auto* link = new QPushButton(title);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  link->setFont(theme().font("body"));
  link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 0; text-align: left; }"
                                     "QPushButton:disabled { color: %2; }")
                          .arg(colorCss(color), colorCss(ColorName::text3)));
  setIdentifier(link, identifier);
  return link;
}

// Starts without a title; setChoice supplies the mark and the text. The expanding policy lets the
// clickable area fill the row.
QPushButton* makeChoice(std::string_view identifier) {
  auto* choice = makeLink({}, identifier, ColorName::text);
  choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return choice;
}

void setChoice(QPushButton* choice, const QString& title, bool selected) {
  const QString text = (selected ? QStringLiteral("◉  ") : QStringLiteral("○  ")) + title;
  if (choice->text() != text) choice->setText(text);
  choice->setAccessibleDescription(selected ? QStringLiteral("1") : QStringLiteral("0"));
}

QWidget* makeLoadingHint(const QString& text, std::string_view identifier) {
  auto* hint = new QWidget;
  auto* layout = new QHBoxLayout(hint);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(space("s2"));
  auto* spinner = new QProgressBar;
  // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(48, 6);
  layout->addWidget(spinner);
  auto* label = makeLabel(text, "caption", FontWeight::regular, ColorName::text2);
  // setLoadingText finds the label by this name; if the two differ, the text stops updating
  // without an error.
  label->setObjectName(QStringLiteral("text"));
  layout->addWidget(label);
  layout->addStretch();
  setIdentifier(hint, identifier);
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

QWidget* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colorCss(ColorName::border)));
  return line;
}

void AccountPageWidget::bindText(QLineEdit* field, std::function<std::string()> read,
                                 std::function<void(std::string)> write) {
  // textEdited fires for the user's edits but not for setText, so the refresher below cannot
  // trigger a write back to the model.
  QObject::connect(field, &QLineEdit::textEdited, field,
                   [write](const QString& text) { write(text.toStdString()); });
  onRefresh([field, read] {
    const auto text = QString::fromStdString(read());
    // Setting equal text would still move the cursor to the end, which would disturb typing in the
    // middle of a field, since each edit may lead to a refresh.
    if (field->text() != text) field->setText(text);
  });
}

void AccountPageWidget::clearFields() {
  // clear does not emit textEdited, so fields bound with bindText write nothing to the model here.
  for (auto* field : findChildren<QLineEdit*>()) field->clear();
}

}  // namespace quorvel_app::account_views

namespace quorvel_app::account_views {

RowsBox::RowsBox(int spacing) : layout_(column(spacing)) { setLayout(layout_); }

void RowsBox::clearRows() {
  // takeAt hands over ownership of the item and shifts the rest down, so index 0 is taken until it
  // returns null.
  while (auto* item = layout_->takeAt(0)) {
    if (auto* widget = item->widget()) {
      // Hidden at once, because deleteLater leaves the widget in place until the event loop runs
      // and it would overlap the new rows.
      widget->hide();
      widget->deleteLater();
    } else if (auto* inner = item->layout()) {
      auto* holder = new QWidget;
      // Setting the layout on a temporary widget makes that widget the parent of the row's
      // controls, so they are deleted together later.
      holder->setLayout(inner);
      holder->deleteLater();
    }
    // Deleting a widget's item frees the item alone; the widget itself waits for deleteLater.
    delete item;
  }
}

void RowsBox::addRow(QWidget* rowWidget) { layout_->addWidget(rowWidget); }

void RowsBox::addRowLayout(QLayout* rowLayout) {
  // The wrapper lets clearRows hide and delete the whole row as one widget.
  auto* holder = new QWidget;
  holder->setLayout(rowLayout);
  layout_->addWidget(holder);
}

}  // namespace quorvel_app::account_views
