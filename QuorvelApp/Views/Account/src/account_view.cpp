// The window's content: the unavailable notice, or the header, the notice bar and the current page; the
// confirmation dialog; the toast.
#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/account_views/account_window.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "quorvel_app/kit/info_bar.hpp"
#include "quorvel_app/kit/toast_host.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;
using account::AccountPage;

namespace {

AccountPageWidget* makePage(AccountPage page, AccountModel& model) {
  switch (page) {
    case AccountPage::login: return makeLoginPage(model);
    case AccountPage::setup: return makeSetupPage(model);
    case AccountPage::unlock: return makeUnlockPage(model);
    case AccountPage::overview: return makeOverviewPage(model);
    case AccountPage::devices: return makeDevicesPage(model);
    case AccountPage::history: return makeHistoryPage(model);
    case AccountPage::restore: return makeRestorePage(model);
    case AccountPage::security: return makeSecurityPage(model);
  }
  return makeLoginPage(model);
}

// Where the keys go when a page shows: its first field, else its first control.
QWidget* firstControl(QWidget& page) {
  QWidget* control = nullptr;
  for (auto* widget : page.findChildren<QWidget*>()) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled() || !widget->isVisibleTo(&page)) continue;
    if (qobject_cast<QLineEdit*>(widget)) return widget;
    if (!control) control = widget;
  }
  return control;
}

std::string_view pageTitle(AccountPage page) {
  switch (page) {
    case AccountPage::devices: return t::devicesTitle;
    case AccountPage::history: return t::historyTitle;
    case AccountPage::restore: return t::restoreTitle;
    case AccountPage::security: return t::securityTitle;
    default: return t::windowHeading;
  }
}

}  // namespace

AccountView::AccountView(std::shared_ptr<account::AccountModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  auto& theme = kit::Theme::shared();
  auto* content = new QWidget;
  kit::fill(content, ColorName::surface);
  auto* stack = column(space("s4"));
  const int pad = space("s5");
  stack->setContentsMargins(pad, pad, pad, pad);
  content->setLayout(stack);

  unavailable_ = new QWidget;
  auto* unavailableLayout = column(space("s2"));
  unavailable_->setLayout(unavailableLayout);
  unavailableLayout->addWidget(kit::paragraph(qs(t::unavailableTitle), "title", FontWeight::semibold));
  unavailableLayout->addWidget(kit::paragraph(qs(t::unavailableLine), "body", FontWeight::regular, ColorName::text2));
  kit::identify(unavailable_, "account.unavailable");
  stack->addWidget(unavailable_);

  normal_ = new QWidget;
  auto* normalLayout = column(space("s4"));
  normal_->setLayout(normalLayout);
  auto* header = row(space("s3"));
  auto* back = makeLink(qs(t::back), "account.back");
  connect(back, &QAbstractButton::clicked, this, [this] { model_->backToOverview(); });
  back_ = back;
  header->addWidget(back);
  auto* title = kit::paragraph({}, "title", FontWeight::semibold);
  title->setWordWrap(false);
  title_ = title;
  header->addWidget(title);
  header->addStretch();
  auto* email = kit::paragraph({}, "caption", FontWeight::regular, ColorName::text2);
  email->setWordWrap(false);
  kit::identify(email, "account.signedIn");
  email_ = email;
  header->addWidget(email);
  auto* logout = new kit::SecondaryButton(qs(t::logout), theme.size("controlH"));
  kit::identify(logout, "account.logout");
  connect(logout, &QAbstractButton::clicked, this, [this] { model_->logout(); });
  logout_ = logout;
  header->addWidget(logout);
  normalLayout->addLayout(header);
  infoSlot_ = column(0);
  normalLayout->addLayout(infoSlot_);
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The scrolling area is no stop of Tab: it has nothing to show for the keyboard.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The viewport and the page take the window's surface colour, not the palette's window grey.
  kit::fill(scroll_->viewport(), ColorName::surface);
  normalLayout->addWidget(scroll_, 1);
  stack->addWidget(normal_, 1);

  auto* host = new kit::ToastHost(model_->toast(), QStringLiteral("account.toast"), content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(host);
  setMinimumSize(680, 480);

  token_ = model_->changes().connect([this] { scheduleRefresh(); });
  refreshNow();
}

AccountView::~AccountView() { model_->changes().disconnect(token_); }

void AccountView::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  // On a later turn: a click that changes the page must not delete its own button while it runs.
  QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void AccountView::refreshNow() {
  refreshQueued_ = false;
  QWidget* focused = window()->focusWidget();
  if (focused && !isAncestorOf(focused)) focused = nullptr;
  const bool byKeyboard = focused && kit::hasKeyboardFocus(focused);
  const QPointer<QWidget> watched = focused;
  const auto& m = *model_;
  const bool unavailable = m.state() && !m.state()->available;
  unavailable_->setVisible(unavailable);
  normal_->setVisible(!unavailable);

  const auto page = m.page();
  back_->setVisible(account::isSubPage(page));
  static_cast<QLabel*>(title_)->setText(qs(pageTitle(page)));
  const bool signedInLine =
      (page == AccountPage::setup || page == AccountPage::unlock || page == AccountPage::overview) && m.state() &&
      !m.state()->email.empty();
  email_->setVisible(signedInLine);
  if (signedInLine) static_cast<QLabel*>(email_)->setText(qs(m.state()->email));
  logout_->setVisible(signedInLine);
  logout_->setEnabled(!m.busy());

  if (m.info() != shownInfo_) {
    shownInfo_ = m.info();
    if (infoBar_) {
      infoBar_->hide();
      infoBar_->deleteLater();
      infoBar_ = nullptr;
    }
    if (shownInfo_) {
      const auto tone = kit::toneFromRaw(account::rawValue(shownInfo_->tone)).value_or(kit::Tone::danger);
      infoBar_ = new kit::InfoBar(tone, qs(shownInfo_->title), qs(shownInfo_->message));
      kit::identify(infoBar_, "account.info");
      infoSlot_->addWidget(infoBar_);
    }
  }
  showPage();
  showConfirm();
  handBackKeyboard(watched, byKeyboard);
}

void AccountView::handBackKeyboard(QWidget* focused, bool byKeyboard) {
  QWidget* now = window()->focusWidget();
  if (parked_ && parked_->isEnabled() && parked_->isVisibleTo(this)) {
    if (now == parkedAt_.data()) kit::moveFocus(parked_, parkedByKeyboard_);
    parked_ = nullptr;
  }
  if (focused && !focused->isEnabled() && now != focused) {
    parked_ = focused;
    parkedAt_ = now;
    parkedByKeyboard_ = byKeyboard;
  }
}

void AccountView::showPage() {
  const auto& m = *model_;
  const bool asOverview = m.page() == AccountPage::unlock && m.showsOverview();
  if (!page_ || shownPage_ != m.page() || shownAsOverview_ != asOverview) {
    shownPage_ = m.page();
    shownAsOverview_ = asOverview;
    // The keyboard comes to the new page when it was on the old one or nowhere in the window: a window opens, and a
    // page follows another, with the keyboard where the first thing is typed.
    QWidget* focused = window()->focusWidget();
    QWidget* old = scroll_->takeWidget();
    const bool keyboardToPage = !focused || !isAncestorOf(focused) || (old && old->isAncestorOf(focused));
    page_ = makePage(asOverview ? AccountPage::overview : m.page(), *model_);
    page_->setObjectName(QStringLiteral("account.page.") + qs(account::rawValue(m.page())));
    // Top-aligned: the space left under a short page stays empty. The stretch sits outside the page, which keeps
    // its natural height: with the stretch inside, whatever moved up when a line of the page hid left its old
    // pixels behind on screen.
    auto* holder = new QWidget;
    kit::fill(holder, ColorName::surface);
    auto* holderLayout = column(0);
    holder->setLayout(holderLayout);
    holderLayout->addWidget(page_);
    holderLayout->addStretch(1);
    scroll_->setWidget(holder);
    // Once more in place: what a page shows or hides while it is built it shows or hides again inside the window.
    page_->refresh();
    if (keyboardToPage) {
      if (QWidget* first = firstControl(*page_)) {
        kit::giveKeyboardFocus(first);
        if (auto* field = qobject_cast<QLineEdit*>(first)) field->selectAll();
      }
    }
    if (old) {
      old->hide();
      old->deleteLater();
    }
    return;
  }
  page_->refresh();
}

void AccountView::showConfirm() {
  if (dialog_ || !model_->confirm()) return;
  const auto& request = *model_->confirm();
  dialog_ = new kit::Confirmation(qs(request.title), qs(request.message), this);
  auto* cancel = dialog_->addButton(qs(t::cancel), kit::Confirmation::Role::cancel);
  kit::identify(cancel, "account.confirm.secondary");
  auto* primary = dialog_->addButton(
      qs(request.primary), request.danger ? kit::Confirmation::Role::destructive : kit::Confirmation::Role::primary);
  kit::identify(primary, "account.confirm.primary");
  dialog_->setDefaultButton(cancel);
  auto action = request.action;
  connect(dialog_, &QDialog::finished, this, [this, primary, action] {
    const bool confirmed = dialog_->clickedButton() == primary;
    dialog_->deleteLater();
    dialog_ = nullptr;
    model_->confirm.set(std::nullopt);
    if (confirmed && action) action();
  });
  dialog_->open();
}

void AccountView::clearFields() {
  if (page_) page_->clearFields();
}

}  // namespace quorvel_app::account_views
