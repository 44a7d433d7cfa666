#include "quorvel_app/settings_views/settings_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "panes.hpp"
#include "quorvel_app/review_views/window_style.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;
using settings::SettingsPane;

SettingsView::SettingsView(std::shared_ptr<settings::WindowContext> context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), toast_(std::make_unique<ToastModel>(*context_->timers)) {
    setMinimumSize(720, 520);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(180);
    auto* column = new QVBoxLayout(sidebar);
    const int s3 = ws::space("s3");
    column->setContentsMargins(s3, s3, s3, s3);
    column->setSpacing(ws::space("s1"));
    for (SettingsPane pane : settings::kSettingsPanes) {
        auto* button = new QPushButton(ws::qs(settings::title(pane)), sidebar);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(QFontMetrics(ws::font("body")).height() + 2 * (ws::space("s1") + 2));
        ws::identify(button, "settings.nav." + std::string(settings::rawValue(pane)));
        QObject::connect(button, &QPushButton::clicked, this, [this, pane] { select(pane); });
        sidebar_.push_back(button);
        column->addWidget(button);
    }
    column->addStretch();
    root->addWidget(sidebar);
    root->addWidget(ws::divider(Qt::Vertical));
    detail_ = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(detail_, 1);

    toastLabel_ = ws::label(QString(), "body", QFont::Medium, "textOnAccent", this);
    ws::fill(toastLabel_, "successSolid");
    toastLabel_->setContentsMargins(ws::space("s4"), ws::space("s2"), ws::space("s4"), ws::space("s2"));
    ws::identify(toastLabel_, "toast");
    toastLabel_->hide();
    toast_->onChange = [this] { refreshToast(); };
    select(SettingsPane::general);
}

SettingsView::~SettingsView() { toast_->onChange = nullptr; }

void SettingsView::select(SettingsPane pane) {
    pane_ = pane;
    if (current_) {
        current_->hide();
        current_->deleteLater();  // a pane's state lives only while it is shown
    }
    // The toast belongs to the window: a pane's late confirmation still shows after a switch.
    ToastModel* toast = toast_.get();
    PaneContext context{context_, [toast](const std::string& text) { toast->show(text); }};
    switch (pane) {
        case SettingsPane::general: current_ = makeGeneralPane(context); break;
        case SettingsPane::appearance: current_ = makeAppearancePane(context); break;
        case SettingsPane::apps: current_ = makeAppsPane(context); break;
        case SettingsPane::data: current_ = makeDataPane(context); break;
        case SettingsPane::about: current_ = makeAboutPane(context); break;
    }
    detail_->layout()->addWidget(current_);
    refreshSidebar();
    toastLabel_->raise();
}

void SettingsView::refreshSidebar() {
    for (std::size_t i = 0; i < sidebar_.size(); ++i) {
        const bool selected = settings::kSettingsPanes[i] == pane_;
        QPushButton* button = sidebar_[i];
        button->setFont(ws::font("body", selected ? QFont::DemiBold : QFont::Normal));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: %1px %2px; border: none;"
                                             " border-radius: %3px; color: %4; background: %5; }")
                                  .arg(ws::space("s1") + 2)
                                  .arg(ws::space("s2"))
                                  .arg(ws::radius("sm"))
                                  .arg(ws::color(selected ? "accent" : "text").name(QColor::HexArgb),
                                       selected ? ws::color("rowSelected").name(QColor::HexArgb)
                                                : QStringLiteral("transparent")));
    }
}

void SettingsView::refreshToast() {
    const auto& message = toast_->message();
    toastLabel_->setVisible(message.has_value());
    if (!message) return;
    toastLabel_->setText(ws::qs(*message));
    toastLabel_->adjustSize();
    toastLabel_->move((width() - toastLabel_->width()) / 2, height() - toastLabel_->height() - ws::space("s5"));
    toastLabel_->raise();
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshToast();
}

}  // namespace quorvel_app::settings_views
