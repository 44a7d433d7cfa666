#include "quorvel_app/settings_views/onboarding_view.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "quorvel_app/review_views/window_style.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace ws = window_style;
namespace tx = settings::texts;
using settings::OnboardingPage;

OnboardingView::OnboardingView(std::shared_ptr<settings::OnboardingModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setFixedSize(560, 440);
    root_ = new QVBoxLayout(this);
    const int pad = ws::space("s6");
    root_->setContentsMargins(pad, pad, pad, pad);
    root_->setSpacing(ws::space("s4"));
    root_->addWidget(ws::label(ws::qs(settings::welcomeTitle(Copy::appName())), "title", QFont::DemiBold));
    watch_ = model_->changed.connect([this](settings::OnboardingField) {
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    rebuild();
}

OnboardingView::~OnboardingView() { model_->changed.disconnect(watch_); }

void OnboardingView::rebuild() {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = new QWidget(this);
    auto* page = new QVBoxLayout(page_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(ws::space("s4"));
    if (model_->page() == OnboardingPage::hotkey) buildHotkeyPage(page);
    else buildOptionsPage(page);
    root_->addWidget(page_, 1);
}

void OnboardingView::buildHotkeyPage(QVBoxLayout* page) {
    QLabel* intro = ws::label(ws::qs(tx::onboardingIntro), "body", QFont::Normal, "text2");
    intro->setWordWrap(true);
    page->addWidget(intro);
    QLabel* hotkey = ws::label(ws::qs(KeyNames::display(model_->hotkey())), "display", QFont::DemiBold);
    ws::identify(hotkey, "onboarding.hotkey");
    page->addWidget(hotkey);
    if (!model_->conflicts().empty()) {
        QWidget* bar = ws::infoBar(ws::Tone::warning, ws::qs(model_->conflictText()), QString());
        ws::identify(bar, "onboarding.hotkey.warning");
        page->addWidget(bar);
    }
    auto* testRow = new QWidget;
    auto* test = new QHBoxLayout(testRow);
    test->setContentsMargins(0, 0, 0, 0);
    test->setSpacing(ws::space("s2"));
    const bool tested = model_->hotkeyTested();
    test->addWidget(ws::label(tested ? QStringLiteral("✔") : QStringLiteral("⌨"), "body", QFont::Normal,
                              tested ? "successFg" : "text2"));
    test->addWidget(ws::label(ws::qs(tested ? tx::hotkeyWorks : tx::tryHotkey)));
    test->addStretch();
    ws::identify(testRow, "onboarding.hotkey.test");
    testRow->setAccessibleDescription(tested ? QStringLiteral("ok") : QStringLiteral("waiting"));
    page->addWidget(testRow);
    page->addWidget(ws::label(ws::qs(tx::changeLater), "caption", QFont::Normal, "text3"));
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* next = ws::primaryButton(ws::qs(tx::next));
    ws::identify(next, "onboarding.next");
    next->setDefault(true);
    QObject::connect(next, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::options); });
    buttons->addWidget(next);
    page->addLayout(buttons);
}

void OnboardingView::buildOptionsPage(QVBoxLayout* page) {
    auto* login = new QCheckBox(ws::qs(tx::loginItem));
    login->setFont(ws::font("body"));
    login->setChecked(model_->launchAtLogin());
    ws::identify(login, "onboarding.loginItem");
    QObject::connect(login, &QCheckBox::toggled, this, [this](bool on) { model_->setLaunchAtLogin(on); });
    page->addWidget(login);
    if (model_->alfredFound()) {
        auto* alfred = new QCheckBox(ws::qs(tx::importAlfred));
        alfred->setFont(ws::font("body"));
        alfred->setChecked(model_->importAlfred());
        ws::identify(alfred, "onboarding.alfred");
        QObject::connect(alfred, &QCheckBox::toggled, this, [this](bool on) { model_->setImportAlfred(on); });
        page->addWidget(alfred);
        page->addWidget(ws::label(ws::qs(tx::alfredReadOnly), "caption", QFont::Normal, "text2"));
    }
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    QPushButton* back = ws::secondaryButton(ws::qs(tx::back), ws::size("controlH"));
    QObject::connect(back, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::hotkey); });
    buttons->addWidget(back);
    buttons->addStretch();
    QPushButton* done = ws::primaryButton(ws::qs(tx::done));
    ws::identify(done, "onboarding.done");
    done->setDefault(true);
    QObject::connect(done, &QPushButton::clicked, this, [this] { model_->finish(); });
    buttons->addWidget(done);
    page->addLayout(buttons);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the default action of either page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (model_->page() == OnboardingPage::hotkey) model_->setPage(OnboardingPage::options);
        else model_->finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quorvel_app::settings_views
