#include "quorvel_app/settings_views/onboarding_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
using settings::OnboardingPage;

OnboardingView::OnboardingView(std::shared_ptr<settings::OnboardingModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setFixedSize(560, 440);
    root_ = new QVBoxLayout(this);
    const int pad = kit::space("s6");
    root_->setContentsMargins(pad, pad, pad, pad);
    root_->setSpacing(kit::space("s4"));
    root_->addWidget(kit::label(kit::qs(settings::welcomeTitle(Copy::appName())), "title", kit::FontWeight::semibold));
    // The switches show their own state: only what changes the page's content rebuilds it.
    watch_ = model_->changed.connect([this](settings::OnboardingField field) {
        using F = settings::OnboardingField;
        if (field == F::launchAtLogin || field == F::importAlfred) return;
        // A new page is built at once: a second Return typed before a deferred rebuild would reach the old page's
        // button and be lost.
        if (field == F::page) rebuild();
        else QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    rebuild();
}

OnboardingView::~OnboardingView() { model_->changed.disconnect(watch_); }

void OnboardingView::rebuild() {
    // The control that had the keyboard keeps it in the new page, ring and all.
    QString focused;
    bool byKeyboard = false;
    if (QWidget* focus = focusWidget(); focus && page_ && page_->isAncestorOf(focus)) {
        focused = focus->objectName();
        byKeyboard = kit::hasKeyboardFocus(focus);
    }
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = new QWidget(this);
    auto* page = new QVBoxLayout(page_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(kit::space("s4"));
    if (model_->page() == OnboardingPage::hotkey) buildHotkeyPage(page);
    else buildOptionsPage(page);
    root_->addWidget(page_, 1);
    QWidget* again = focused.isEmpty() ? nullptr : page_->findChild<QWidget*>(focused);
    // A control that the new page lacks hands the keyboard to the page's default button, so Return goes on.
    if (!again && !focused.isEmpty()) again = defaultButton();
    if (again) kit::moveFocus(again, byKeyboard);
}

QWidget* OnboardingView::defaultButton() const {
    for (QPushButton* button : page_->findChildren<QPushButton*>())
        if (button->isDefault()) return button;
    return nullptr;
}

void OnboardingView::buildHotkeyPage(QVBoxLayout* page) {
    QLabel* intro = kit::label(kit::qs(tx::onboardingIntro), "body", kit::FontWeight::regular, kit::ColorName::text2);
    intro->setWordWrap(true);
    page->addWidget(intro);
    QLabel* hotkey = kit::label(kit::qs(KeyNames::hotkeyText(model_->hotkey())), "display", kit::FontWeight::semibold);
    kit::identify(hotkey, "onboarding.hotkey");
    page->addWidget(hotkey);
    if (!model_->conflicts().empty()) {
        QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(model_->conflictText()), QString());
        kit::identify(bar, "onboarding.hotkey.warning");
        page->addWidget(bar);
    }
    auto* testRow = new QWidget;
    auto* test = new QHBoxLayout(testRow);
    test->setContentsMargins(0, 0, 0, 0);
    test->setSpacing(kit::space("s2"));
    const bool tested = model_->hotkeyTested();
    test->addWidget(kit::label(tested ? QStringLiteral("✔") : QStringLiteral("⌨"), "body", kit::FontWeight::regular,
                              tested ? kit::ColorName::successFg : kit::ColorName::text2));
    test->addWidget(kit::label(kit::qs(tested ? tx::hotkeyWorks : tx::tryHotkey)));
    test->addStretch();
    kit::identify(testRow, "onboarding.hotkey.test");
    testRow->setAccessibleDescription(tested ? QStringLiteral("ok") : QStringLiteral("waiting"));
    page->addWidget(testRow);
    page->addWidget(kit::label(kit::qs(tx::changeLater), "caption", kit::FontWeight::regular, kit::ColorName::text3));
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* next = new kit::PrimaryButton(kit::qs(tx::next));
    kit::identify(next, "onboarding.next");
    next->setDefault(true);
    QObject::connect(next, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::options); });
    buttons->addWidget(next);
    page->addLayout(buttons);
}

void OnboardingView::buildOptionsPage(QVBoxLayout* page) {
    auto* login = new kit::CheckBox(kit::qs(tx::loginItem));
    login->setFont(kit::font("body"));
    login->setChecked(model_->launchAtLogin());
    kit::identify(login, "onboarding.loginItem");
    QObject::connect(login, &QAbstractButton::toggled, this, [this](bool on) { model_->setLaunchAtLogin(on); });
    page->addWidget(login);
    if (const auto& error = model_->loginError()) {
        QWidget* bar = new kit::InfoBar(kit::Tone::danger, kit::qs(tx::loginErrorTitle), kit::qs(*error));
        kit::identify(bar, "onboarding.loginItem.error");
        page->addWidget(bar);
    }
    if (model_->alfredFound()) {
        auto* alfred = new kit::CheckBox(kit::qs(tx::importAlfred));
        alfred->setFont(kit::font("body"));
        alfred->setChecked(model_->importAlfred());
        kit::identify(alfred, "onboarding.alfred");
        QObject::connect(alfred, &QAbstractButton::toggled, this, [this](bool on) { model_->setImportAlfred(on); });
        page->addWidget(alfred);
        page->addWidget(kit::label(kit::qs(tx::alfredReadOnly), "caption", kit::FontWeight::regular, kit::ColorName::text2));
    }
    page->addStretch();
    auto* buttons = new QHBoxLayout;
    QPushButton* back = new kit::SecondaryButton(kit::qs(tx::back), kit::size("controlH"));
    QObject::connect(back, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::hotkey); });
    buttons->addWidget(back);
    buttons->addStretch();
    QPushButton* done = new kit::PrimaryButton(kit::qs(tx::done));
    kit::identify(done, "onboarding.done");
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
