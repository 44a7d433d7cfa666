/*
 * Stacks the rows and boxes of a pane's form in plain Qt layouts. A Form owns the outer column of
 * the content widget it is given; section() adds a filled box to it and returns a Section, a light
 * handle that holds only a pointer to the box's inner column. Copies of that handle add to the
 * same box, and none of them may be used after the box is gone.
 */
#include "form.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

void Section::row(const QString& label, QWidget* control) {
  auto* line = new QHBoxLayout;
  line->setSpacing(kit::space("s3"));
  line->addWidget(kit::label(label));
  line->addStretch();
  line->addWidget(control);
  rows_->addLayout(line);
}

// The rows layout was installed on its box in Form::section, so its parent widget is that box;
// nothing has to store the box separately.
void Section::name(std::string_view identifier, const QString& label) {
  QWidget* box = rows_->parentWidget();
  kit::identify(box, identifier);
  box->setAccessibleName(label);
}

void Section::add(QWidget* widget) { rows_->addWidget(widget); }
void Section::add(QLayout* layout) { rows_->addLayout(layout); }

// `changed` hears every change of the checked state, including one made by code. A refresh must
// therefore go through showChecked, which blocks the signal, or it would write the shown value
// back as a user's choice.
QAbstractButton* Section::toggle(const QString& title, std::string_view identifier, std::function<void(bool)> changed) {
  auto* box = new kit::Toggle(title);
  box->setSizePolicy(QSizePolicy::Expanding,
                     QSizePolicy::Fixed);  // the label at the leading edge, the switch at the trailing
  kit::identify(box, identifier);
  QObject::connect(box, &QAbstractButton::toggled, box, [changed = std::move(changed)](bool value) {
    if (changed) changed(value);
  });
  rows_->addWidget(box);
  return box;
}

void Section::caption(const QString& text, std::string_view identifier) {
  QLabel* label = kit::label(text, "caption", kit::FontWeight::regular, kit::ColorName::text3);
  label->setWordWrap(true);
  if (!identifier.empty()) kit::identify(label, identifier);
  rows_->addWidget(label);
}

Form::Form(QWidget* content) : layout_(new QVBoxLayout(content)) {
  // The scroll area may not squeeze rows below their height; it scrolls instead.
  layout_->setSizeConstraint(QLayout::SetMinimumSize);
  const int pad = kit::space("s5");
  layout_->setContentsMargins(pad, pad, pad, pad);
  layout_->setSpacing(kit::space("s4"));
}

void Form::add(QWidget* widget) { layout_->addWidget(widget); }

Section Form::section(const QString& header, const QString& footer, std::string_view footerIdentifier) {
  auto* column = new QVBoxLayout;
  column->setSpacing(kit::space("s1"));
  if (!header.isEmpty())
    column->addWidget(kit::label(header, "caption", kit::FontWeight::semibold, kit::ColorName::text2));
  auto* box = new QWidget;
  kit::fill(box, kit::ColorName::surface);
  auto* rows = new QVBoxLayout(box);
  const int pad = kit::space("s3");
  rows->setContentsMargins(pad, pad, pad, pad);
  rows->setSpacing(kit::space("s2"));
  column->addWidget(box);
  if (!footer.isEmpty()) {
    QLabel* note = kit::label(footer, "caption", kit::FontWeight::regular, kit::ColorName::text3);
    note->setWordWrap(true);
    if (!footerIdentifier.empty()) kit::identify(note, footerIdentifier);
    column->addWidget(note);
  }
  // Until this line the column belongs to no widget; adding it to the form's layout makes the
  // content widget the parent of the header, box and footer.
  layout_->addLayout(column);
  return Section(rows);
}

}  // namespace quorvel_app::settings_views
