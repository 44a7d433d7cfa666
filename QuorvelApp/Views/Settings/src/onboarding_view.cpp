/*
 * Leads a new user through two pages, first the hotkey and then the options, inside one window of
 * fixed size. The model holds the state: buttons and check boxes only call it, and its change
 * signal brings the view up to date through refresh(). That takes a snapshot of the values that
 * shape a page and lets the live region rebuild the page when the snapshot differs. The two check
 * boxes are set in place afterwards, without a rebuild.
 */
#include "quorvel_app/settings_views/onboarding_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "live_pane.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
using settings::OnboardingPage;

// Holds what a page's widgets are built from. The states of the two check boxes are left out on
// purpose: with them in here, each click on a box would replace the very widget that was clicked.
struct OnboardingView::Shown {
  OnboardingPage page = OnboardingPage::hotkey;
  bool hotkeyTested = false;
  std::vector<std::string> conflicts;
  std::optional<std::string> loginError;
  bool alfredFound = false;
  friend bool operator==(const Shown&, const Shown&) = default;
};

OnboardingView::OnboardingView(std::shared_ptr<settings::OnboardingModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFixedSize(560, 440);
  auto* root = new QVBoxLayout(this);
  const int pad = kit::space("s6");
  root->setContentsMargins(pad, pad, pad, pad);
  root->setSpacing(kit::space("s4"));
  root->addWidget(kit::label(kit::qs(settings::welcomeTitle(Copy::appName())), "title", kit::FontWeight::semibold));
  page_ = new LiveRegion<Shown>(kit::space("s4"));
  // A control that the new page lacks hands the keyboard to the page's default button, so Return goes on.
  page_->setFallbackFocus([this] { return defaultButton_; });
  root->addWidget(page_, 1);
  watch_ = model_->changed.connect([this](settings::OnboardingField field) {
    // A new page is shown at once: a second Return typed before a deferred refresh would reach the old page's
    // button and be lost.
    if (field == settings::OnboardingField::page)
      refresh();
    else
      QTimer::singleShot(0, this, [this] { refresh(); });
  });
  refresh();
}

// The model is shared and can outlive the view, while the handler captures `this`; without the
// disconnect a later change would call into a destroyed view.
OnboardingView::~OnboardingView() { model_->changed.disconnect(watch_); }

void OnboardingView::refresh() {
  const Shown shown{model_->page(), model_->hotkeyTested(), model_->conflicts(), model_->loginError(),
                    model_->alfredFound()};
  page_->show(shown, [this](QVBoxLayout& page, const Shown& value) {
    // The old page's pointers are cleared before the new one is built, because a page sets only
    // those it has. On the hotkey page login_ and alfred_ thus stay null and are skipped below,
    // and the fallback focus finds the new page's button in defaultButton_.
    defaultButton_ = nullptr;
    login_ = nullptr;
    alfred_ = nullptr;
    if (value.page == OnboardingPage::hotkey)
      buildHotkeyPage(page, value);
    else
      buildOptionsPage(page, value);
  });
  // Runs on every refresh, rebuilt or not, since a changed check box state does not alter the
  // snapshot.
  if (login_) showChecked(login_, model_->launchAtLogin());
  if (alfred_) showChecked(alfred_, model_->importAlfred());
}

void OnboardingView::buildHotkeyPage(QVBoxLayout& page, const Shown& shown) {
  QLabel* intro = kit::label(kit::qs(tx::onboardingIntro), "body", kit::FontWeight::regular, kit::ColorName::text2);
  intro->setWordWrap(true);
  page.addWidget(intro);
  QLabel* hotkey = kit::label(kit::qs(KeyNames::hotkeyText(model_->hotkey())), "display", kit::FontWeight::semibold);
  kit::identify(hotkey, "onboarding.hotkey");
  page.addWidget(hotkey);
  // The list decides whether the bar is there, while its wording comes from the model. As the list
  // is part of the snapshot, a changed conflict builds the page again.
  if (!shown.conflicts.empty()) {
    QWidget* bar = new kit::InfoBar(kit::Tone::warning, kit::qs(model_->conflictText()), QString());
    kit::identify(bar, "onboarding.hotkey.warning");
    page.addWidget(bar);
  }
  auto* testRow = new QWidget;
  auto* test = new QHBoxLayout(testRow);
  test->setContentsMargins(0, 0, 0, 0);
  test->setSpacing(kit::space("s2"));
  // One flag picks the glyph, its colour, the text and the accessible description, so they can't
  // disagree. When the test succeeds the snapshot changes, and the whole page is rebuilt with the
  // new row.
  const bool tested = shown.hotkeyTested;
  test->addWidget(kit::label(tested ? QStringLiteral("✔") : QStringLiteral("⌨"), "body", kit::FontWeight::regular,
                             tested ? kit::ColorName::successFg : kit::ColorName::text2));
  test->addWidget(kit::label(kit::qs(tested ? tx::hotkeyWorks : tx::tryHotkey)));
  test->addStretch();
  kit::identify(testRow, "onboarding.hotkey.test");
  testRow->setAccessibleDescription(tested ? QStringLiteral("ok") : QStringLiteral("waiting"));
  page.addWidget(testRow);
  page.addWidget(kit::label(kit::qs(tx::changeLater), "caption", kit::FontWeight::regular, kit::ColorName::text3));
  page.addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* next = new kit::PrimaryButton(kit::qs(tx::next));
  kit::identify(next, "onboarding.next");
  next->setDefault(true);
  defaultButton_ = next;
  // Changing the page replaces this button while its click is still being handled; the region only
  // hides the old widgets and deletes them later, so the signal can finish.
  QObject::connect(next, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::options); });
  buttons->addWidget(next);
  page.addLayout(buttons);
}

void OnboardingView::buildOptionsPage(QVBoxLayout& page, const Shown& shown) {
  auto* login = new kit::CheckBox(kit::qs(tx::loginItem));
  login->setFont(kit::font("body"));
  kit::identify(login, "onboarding.loginItem");
  login_ = login;
  // Connected before the box has its value; showChecked blocks signals when refresh() sets it, so
  // the model hears only of the user's clicks.
  QObject::connect(login, &QAbstractButton::toggled, this, [this](bool on) { model_->setLaunchAtLogin(on); });
  page.addWidget(login);
  // A failed login item puts its message right under the box. A new or cleared error changes the
  // snapshot, and the rebuilt box takes the keyboard back by its identifier.
  if (const auto& error = shown.loginError) {
    QWidget* bar = new kit::InfoBar(kit::Tone::danger, kit::qs(tx::loginErrorTitle), kit::qs(*error));
    kit::identify(bar, "onboarding.loginItem.error");
    page.addWidget(bar);
  }
  // Without a find there is no box, alfred_ stays null and refresh() leaves it alone.
  if (shown.alfredFound) {
    auto* alfred = new kit::CheckBox(kit::qs(tx::importAlfred));
    alfred->setFont(kit::font("body"));
    kit::identify(alfred, "onboarding.alfred");
    alfred_ = alfred;
    QObject::connect(alfred, &QAbstractButton::toggled, this, [this](bool on) { model_->setImportAlfred(on); });
    page.addWidget(alfred);
    page.addWidget(kit::label(kit::qs(tx::alfredReadOnly), "caption", kit::FontWeight::regular, kit::ColorName::text2));
  }
  page.addStretch();
  auto* buttons = new QHBoxLayout;
  QPushButton* back = new kit::SecondaryButton(kit::qs(tx::back), kit::size("controlH"));
  // Going back only changes the page; the choices live in the model, so the boxes show them again
  // when this page returns.
  QObject::connect(back, &QPushButton::clicked, this, [this] { model_->setPage(OnboardingPage::hotkey); });
  buttons->addWidget(back);
  buttons->addStretch();
  QPushButton* done = new kit::PrimaryButton(kit::qs(tx::done));
  kit::identify(done, "onboarding.done");
  done->setDefault(true);
  defaultButton_ = done;
  QObject::connect(done, &QPushButton::clicked, this, [this] { model_->finish(); });
  buttons->addWidget(done);
  page.addLayout(buttons);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
  // Return is the default action of either page.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Gets the keys that the focused child did not accept. It asks the model for the page instead
    // of clicking defaultButton_, and makes the same calls as the Next and Done buttons.
    if (model_->page() == OnboardingPage::hotkey)
      model_->setPage(OnboardingPage::options);
    else
      model_->finish();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quorvel_app::settings_views
