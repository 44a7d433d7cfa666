#include "quorvel_app/review_views/recovery_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::review_views {
namespace ws = window_style;
namespace tx = review::texts;

RecoveryView::RecoveryView(std::shared_ptr<review::RecoveryModel> model, std::function<void(std::int64_t)> onRestored,
                           std::function<void()> onLater, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), onRestored_(std::move(onRestored)), onLater_(std::move(onLater)) {
    setMinimumSize(560, 400);
    auto* root = new QVBoxLayout(this);
    const int pad = ws::space("s5");
    root->setContentsMargins(pad, pad, pad, pad);
    root->setSpacing(ws::space("s3"));
    root->addWidget(ws::label(ws::qs(tx::recoveryTitle), "section", QFont::DemiBold));
    QLabel* intro = ws::label(ws::qs(tx::recoveryIntro), "body", QFont::Normal, "text2");
    intro->setWordWrap(true);
    root->addWidget(intro);
    body_ = new QVBoxLayout;
    body_->setSpacing(ws::space("s3"));
    root->addLayout(body_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* later = ws::secondaryButton(ws::qs(tx::later), ws::size("controlH"));
    ws::identify(later, "recovery.quit");
    QObject::connect(later, &QPushButton::clicked, this, [this] {
        if (onLater_) onLater_();
    });
    buttons->addWidget(later);
    apply_ = ws::primaryButton(ws::qs(tx::restoreSelected));
    ws::identify(apply_, "recovery.apply");
    apply_->setDefault(true);
    QObject::connect(apply_, &QPushButton::clicked, this, [this] { requestRestore(); });
    buttons->addWidget(apply_);
    root->addLayout(buttons);

    connection_ = model_->changed.connect([this](review::RecoveryField) { refresh(); });
    refresh();
}

RecoveryView::~RecoveryView() { model_->changed.disconnect(connection_); }

void RecoveryView::refresh() {
    // Deferred: the row whose click led here is still inside its signal.
    if (dynamic_) {
        dynamic_->hide();
        dynamic_->deleteLater();
    }
    dynamic_ = new QWidget(this);
    auto* layout = new QVBoxLayout(dynamic_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ws::space("s3"));
    if (const auto& error = model_->error()) {
        QWidget* bar = ws::infoBar(ws::Tone::danger, ws::qs(tx::recoveryFailedTitle), ws::qs(*error));
        ws::identify(bar, "recovery.error");
        bar->setAccessibleDescription(ws::qs(*error));
        layout->addWidget(bar);
    }
    if (model_->candidates().empty()) {
        layout->addWidget(ws::infoBar(ws::Tone::warning, ws::qs(tx::noBackups), QString()));
        layout->addStretch();
    } else {
        auto* scroll = new QScrollArea(dynamic_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        ws::identify(scroll, "recovery.list");
        auto* rows = new QWidget;
        auto* rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(ws::space("s1"));
        int index = 0;
        for (const RecoveryCandidate& candidate : model_->candidates()) {
            const bool selected = model_->selected() == candidate.path;
            const std::string text =
                Copy::backupLine(candidate.modified, candidate.commands, review::fileSizeText(candidate.size));
            auto* row = new QPushButton(rows);
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            ws::identify(row, "recovery.list.row." + std::to_string(index++));
            row->setAccessibleName(ws::qs(text));
            row->setAccessibleDescription(selected ? QStringLiteral("1") : QStringLiteral("0"));
            auto* line = new QHBoxLayout(row);
            const int s2 = ws::space("s2");
            line->setContentsMargins(s2, s2, s2, s2);
            line->addWidget(ws::label(selected ? QStringLiteral("◉") : QStringLiteral("○"), "body", QFont::Normal,
                                      selected ? "accent" : "text3"));
            line->addWidget(ws::label(ws::qs(text)));
            line->addStretch();
            row->setMinimumHeight(row->sizeHint().height() + 2 * s2);
            ws::fill(row, selected ? "rowSelected" : "surface");
            const std::string path = candidate.path;
            QObject::connect(row, &QPushButton::clicked, this, [this, path] { model_->select(path); });
            rowsLayout->addWidget(row);
        }
        rowsLayout->addStretch();
        scroll->setWidget(rows);
        layout->addWidget(scroll, 1);
    }
    body_->addWidget(dynamic_, 1);
    apply_->setEnabled(model_->canRestore());
}

void RecoveryView::requestRestore() {
    if (!model_->canRestore()) return;
    model_->setConfirming(true);
    const bool confirmed = ws::confirm(this, ws::qs(tx::recoveryConfirmTitle), ws::qs(tx::recoveryConfirmMessage),
                                       ws::qs(tx::recoveryConfirmPrimary), "recovery.confirm.primary");
    model_->setConfirming(false);
    if (confirmed) model_->apply(onRestored_);
}

void RecoveryView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onLater_) onLater_();
        return;
    }
    // Outside a dialog a default button takes no keys of its own: Return and Enter press it here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (apply_->isEnabled()) apply_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quorvel_app::review_views
