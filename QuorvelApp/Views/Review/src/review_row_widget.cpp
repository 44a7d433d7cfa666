#include "review_row_widget.hpp"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::review_views {
namespace ws = window_style;
namespace tx = review::texts;
namespace {

struct StatusLook {
    std::string_view text;
    ws::Tone tone;
};

StatusLook statusLook(const std::string& status) {
    if (status == "ready") return {tx::statusReady, ws::Tone::success};
    if (status == "conflict") return {tx::statusConflict, ws::Tone::warning};
    if (status == "warning") return {tx::statusWarning, ws::Tone::warning};
    return {tx::statusBlocked, ws::Tone::danger};
}

std::string_view resolutionText(const std::string& resolution) {
    if (resolution == "add") return tx::add;
    if (resolution == "overwrite") return tx::overwrite;
    if (resolution == "keep_both") return tx::keepBoth;
    return tx::skip;
}

}  // namespace

int ReviewRowWidget::rowHeight() {
    return 2 * ws::space("s2") + QFontMetrics(ws::font("body", QFont::DemiBold)).height() + 2 +
           QFontMetrics(ws::font("caption")).height() + 2 * ws::space("s1");
}

ReviewRowWidget::ReviewRowWidget(std::function<void(std::int64_t, bool)> onChecked,
                                 std::function<void(std::int64_t)> onSelect, QWidget* parent)
    : QWidget(parent), onChecked_(std::move(onChecked)), onSelect_(std::move(onSelect)) {
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(ws::space("s3"));
    row->setContentsMargins(ws::space("s3"), ws::space("s2"), ws::space("s3"), ws::space("s2"));
    check_ = new QCheckBox(this);
    QObject::connect(check_, &QCheckBox::toggled, this, [this](bool on) {
        if (!binding_ && onChecked_) onChecked_(key_, on);
    });
    row->addWidget(check_);

    button_ = new QWidget(this);
    auto* label = new QHBoxLayout(button_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(ws::space("s2"));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(ws::space("s2"));
    alias_ = ws::badge(QString(), ws::Tone::info);
    title_ = ws::label(QString(), "body", QFont::DemiBold);
    titleLine->addWidget(alias_);
    titleLine->addWidget(title_, 1);
    lines->addLayout(titleLine);
    subtitle_ = ws::middleElidedLabel(QString(), "caption", "text3");
    lines->addWidget(subtitle_);
    label->addLayout(lines, 1);
    status_ = ws::badge(QString(), ws::Tone::success);
    label->addWidget(status_);
    resolution_ = ws::label(QString(), "caption", QFont::Medium, "text2");
    label->addWidget(resolution_);
    row->addWidget(button_, 1);
}

void ReviewRowWidget::bind(const review::ReviewRow& row, bool current) {
    binding_ = true;
    key_ = row.key;
    const std::string keyText = std::to_string(row.key);
    const std::string alias = row.alias();
    check_->setChecked(row.checked);
    check_->setEnabled(row.status != "blocked");
    check_->setAccessibleName(ws::qs(Copy::addTitle(alias)));
    check_->setObjectName(ws::qs("review.row." + keyText + ".checked"));
    ws::identify(button_, "review.list.row." + keyText);
    button_->setAccessibleDescription(ws::qs(row.status + "|" + row.resolution + "|" + alias));

    alias_->setVisible(!alias.empty());
    ws::setBadge(alias_, ws::qs(alias), ws::Tone::info);
    const std::string title = row.title().empty() ? row.origin : row.title();
    title_->setText(ws::qs(title));
    subtitle_->setText(ws::qs(row.reason.value_or(row.origin)));
    QPalette palette = subtitle_->palette();
    palette.setColor(QPalette::WindowText, ws::color(row.status == "blocked" ? "dangerFg" : "text3"));
    subtitle_->setPalette(palette);
    const StatusLook look = statusLook(row.status);
    ws::setBadge(status_, ws::qs(look.text), look.tone);
    resolution_->setVisible(row.status == "conflict");
    resolution_->setText(ws::qs(resolutionText(row.resolution)));

    QPalette background = this->palette();
    QColor selected = ws::color("rowSelected");
    if (!current) selected.setAlpha(0);
    background.setColor(QPalette::Window, selected);
    setPalette(background);
    binding_ = false;
}

void ReviewRowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onSelect_) onSelect_(key_);
    QWidget::mousePressEvent(event);
}

}  // namespace quorvel_app::review_views
