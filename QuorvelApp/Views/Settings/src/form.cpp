#include "form.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

#include "quorvel_app/review_views/window_style.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;

void Section::row(const QString& label, QWidget* control) {
    auto* line = new QHBoxLayout;
    line->setSpacing(ws::space("s3"));
    line->addWidget(ws::label(label));
    line->addStretch();
    line->addWidget(control);
    rows_->addLayout(line);
}

void Section::name(std::string_view identifier, const QString& label) {
    QWidget* box = rows_->parentWidget();
    ws::identify(box, identifier);
    box->setAccessibleName(label);
}

void Section::add(QWidget* widget) { rows_->addWidget(widget); }
void Section::add(QLayout* layout) { rows_->addLayout(layout); }

QCheckBox* Section::toggle(const QString& title, std::string_view identifier, bool on,
                           std::function<void(bool)> changed) {
    auto* box = new QCheckBox(title);
    box->setFont(ws::font("body"));
    box->setChecked(on);
    ws::identify(box, identifier);
    box->setAccessibleName(title);
    QObject::connect(box, &QCheckBox::toggled, box, [changed = std::move(changed)](bool value) {
        if (changed) changed(value);
    });
    rows_->addWidget(box);
    return box;
}

void Section::caption(const QString& text, std::string_view identifier) {
    QLabel* label = ws::label(text, "caption", QFont::Normal, "text3");
    label->setWordWrap(true);
    if (!identifier.empty()) ws::identify(label, identifier);
    rows_->addWidget(label);
}

Form::Form(QWidget* content) : layout_(new QVBoxLayout(content)) {
    // The scroll area may not squeeze rows below their height; it scrolls instead.
    layout_->setSizeConstraint(QLayout::SetMinimumSize);
    const int pad = ws::space("s5");
    layout_->setContentsMargins(pad, pad, pad, pad);
    layout_->setSpacing(ws::space("s4"));
}

void Form::add(QWidget* widget) { layout_->addWidget(widget); }

Section Form::section(const QString& header, const QString& footer, std::string_view footerIdentifier) {
    auto* column = new QVBoxLayout;
    column->setSpacing(ws::space("s1"));
    if (!header.isEmpty()) column->addWidget(ws::label(header, "caption", QFont::DemiBold, "text2"));
    auto* box = new QWidget;
    ws::fill(box, "surface");
    auto* rows = new QVBoxLayout(box);
    const int pad = ws::space("s3");
    rows->setContentsMargins(pad, pad, pad, pad);
    rows->setSpacing(ws::space("s2"));
    column->addWidget(box);
    if (!footer.isEmpty()) {
        QLabel* note = ws::label(footer, "caption", QFont::Normal, "text3");
        note->setWordWrap(true);
        if (!footerIdentifier.empty()) ws::identify(note, footerIdentifier);
        column->addWidget(note);
    }
    layout_->addLayout(column);
    return Section(rows);
}

RebuildingPane::RebuildingPane(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

void RebuildingPane::rebuild() {
    const int scrolled = verticalScrollBar()->value();
    auto* content = new QWidget;
    Form form(content);
    build(form);
    static_cast<QVBoxLayout*>(content->layout())->addStretch();
    // The old content goes later: a control of it may be inside its own signal.
    if (QWidget* old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setWidget(content);
    verticalScrollBar()->setValue(scrolled);
}

}  // namespace quorvel_app::settings_views
