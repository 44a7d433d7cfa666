// The sign-in page: e-mail with a one-time code or the login password.
#include <QBoxLayout>

#include <optional>
#include <string>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;

namespace {

// Both ways of signing in are built up front as two blocks, and the model's usePassword decides
// which one is visible. Fields write to the model as the user types, and the refresher derives
// button states, the countdown and the focus from it.
class LoginPage : public AccountPageWidget {
 public:
  explicit LoginPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s3"));
    setLayout(layout);
    layout->addWidget(kit::paragraph(qs(t::loginIntro), "body", FontWeight::regular, ColorName::text2));

    auto* emailRow = row(space("s3"));
    emailRow->addWidget(fieldLabel(qs(t::emailLabel)));
    auto* emailField = makeTextField(qs(t::emailPrompt), "account.login.email", 320);
    emailField->setMinimumWidth(320);
    // bindText fills the field from the model right away and again on each refresh, so an address
    // the model already knows appears without extra code here.
    bindText(
        emailField, [this] { return model().email(); }, [this](std::string s) { model().email.set(s); });
    emailRow->addWidget(emailField);
    emailRow->addStretch();
    layout->addLayout(emailRow);

    // The code block.
    auto* codeBlock = new QWidget;
    auto* codeLayout = column(space("s3"));
    codeBlock->setLayout(codeLayout);
    auto* sendRow = row(space("s3"));
    sendRow->addWidget(fieldLead());
    auto* send = new kit::SecondaryButton(qs(t::sendCode), kit::Theme::shared().size("controlH"));
    kit::identify(send, "account.login.sendCode");
    connect(send, &QAbstractButton::clicked, this, [this] { model().sendCode(); });
    sendRow->addWidget(send);
    auto* usePassword = makeLink(qs(t::usePasswordLink), "account.login.usePassword");
    // Only the model is changed; the blocks swap places when the refresher reads the flag.
    connect(usePassword, &QAbstractButton::clicked, this, [this] { model().usePassword.set(true); });
    sendRow->addWidget(usePassword);
    sendRow->addStretch();
    codeLayout->addLayout(sendRow);

    // The code row gets a widget of its own because a layout cannot be hidden. It stays hidden
    // until a code has been sent.
    auto* codeRowWidget = new QWidget;
    auto* codeRow = row(space("s3"));
    codeRowWidget->setLayout(codeRow);
    codeRow->addWidget(fieldLabel(qs(t::codeLabel)));
    auto* codeField = makeTextField(qs(t::codeLabel), "account.login.code", 120);
    codeField->setMinimumWidth(120);
    bindText(
        codeField, [this] { return model().code().str(); }, [this](std::string s) { model().code.set(s); });
    codeRow->addWidget(codeField);
    auto* verify = new kit::PrimaryButton(qs(t::login));
    kit::identify(verify, "account.login.verify");
    connect(verify, &QAbstractButton::clicked, this, [this] { model().verifyCode(); });
    codeRow->addWidget(verify);
    codeRow->addStretch();
    codeLayout->addWidget(codeRowWidget);
    layout->addWidget(codeBlock);

    // The password block.
    auto* passwordBlock = new QWidget;
    auto* passwordLayout = column(space("s3"));
    passwordBlock->setLayout(passwordLayout);
    auto* passwordRow = row(space("s3"));
    passwordRow->addWidget(fieldLabel(qs(t::loginPasswordLabel)));
    // The plain setting is read once, while the page is built; a later change of it does not reach
    // this field.
    auto* passwordField = makeSecretField(qs(t::loginPasswordLabel), "account.login.password", m.plainSecrets());
    bindText(
        passwordField, [this] { return model().loginPassword().str(); },
        [this](std::string s) { model().loginPassword.set(s); });
    passwordRow->addWidget(passwordField);
    auto* passwordSubmit = new kit::PrimaryButton(qs(t::login));
    kit::identify(passwordSubmit, "account.login.passwordSubmit");
    connect(passwordSubmit, &QAbstractButton::clicked, this, [this] { model().loginWithPassword(); });
    passwordRow->addWidget(passwordSubmit);
    passwordRow->addStretch();
    passwordLayout->addLayout(passwordRow);
    auto* useCode = makeLink(qs(t::useCodeLink), "account.login.useCode");
    connect(useCode, &QAbstractButton::clicked, this, [this] { model().usePassword.set(false); });
    passwordLayout->addWidget(useCode);
    layout->addWidget(passwordBlock);

    auto* loading = makeLoadingHint({}, "account.login.loading");
    layout->addWidget(loading);
    layout->addWidget(kit::paragraph(qs(t::loginNote), "caption", FontWeight::regular, ColorName::text3));

    // Return in a field does what the form's button does: the address sends the code (or signs in with the
    // password), the code and the password sign in. Where the button cannot act yet, the keyboard goes to the field
    // that is missing.
    connect(emailField, &QLineEdit::returnPressed, this, [=, this] {
      const auto& mo = model();
      if (mo.usePassword()) {
        if (!mo.busy() && !mo.loginPassword().empty())
          model().loginWithPassword();
        else
          kit::giveKeyboardFocus(passwordField);
      } else if (!mo.busy() && !mo.resendLocked()) {
        model().sendCode();
      } else if (mo.codeSentTo()) {
        kit::giveKeyboardFocus(codeField);
      }
    });
    // An empty code or a busy model makes Return do nothing, matching the disabled login button.
    connect(codeField, &QLineEdit::returnPressed, this, [this] {
      if (!model().busy() && !model().code().empty()) model().verifyCode();
    });
    connect(passwordField, &QLineEdit::returnPressed, this, [this] {
      if (!model().busy() && !model().loginPassword().empty()) model().loginWithPassword();
    });

    onRefresh([=, this] {
      const auto& mo = model();
      // A code just sent: the keyboard, when it is on the form, goes on to the code's field.
      if (mo.codeSentTo() && mo.codeSentTo() != sentTo_) {
        // Focus is taken when nothing in the window has it or when it is inside this page. If the
        // user is in another part of the window, it stays there.
        QWidget* focused = window()->focusWidget();
        // The row has to be visible before its field can take the focus, so it is shown here ahead
        // of the general visibility update below.
        codeRowWidget->setVisible(true);
        if (!focused || isAncestorOf(focused)) kit::giveKeyboardFocus(codeField);
      }
      // Stored even when empty, so after the model drops the address, a new code to the same one
      // is noticed again.
      sentTo_ = mo.codeSentTo();
      codeBlock->setVisible(!mo.usePassword());
      passwordBlock->setVisible(mo.usePassword());
      // While resending is locked, the button doubles as the countdown: with 42 left its text is
      // "42" followed by the suffix.
      send->setText(mo.resendLocked() ? QString::number(mo.countdown()) + qs(t::resendSuffix) : qs(t::sendCode));
      send->setEnabled(!mo.busy() && !mo.resendLocked());
      usePassword->setEnabled(!mo.busy());
      useCode->setEnabled(!mo.busy());
      // Depends on the address alone, so the row stays open during a resend lock and while the
      // model is busy.
      codeRowWidget->setVisible(mo.codeSentTo().has_value());
      verify->setEnabled(!mo.busy() && !mo.code().empty());
      passwordSubmit->setEnabled(!mo.busy() && !mo.loginPassword().empty());
      // The optional text is both switch and content: without it the hint is hidden and its old
      // words are left untouched.
      loading->setVisible(mo.loginActionText().has_value());
      if (mo.loginActionText()) setLoadingText(loading, qs(*mo.loginActionText()));
    });
  }

 private:
  // The address seen at the last refresh. It starts empty, so a page built after a code was sent
  // goes straight to the code field.
  std::optional<std::string> sentTo_;
};

}  // namespace

AccountPageWidget* makeLoginPage(AccountModel& model) { return new LoginPage(model); }

}  // namespace quorvel_app::account_views
