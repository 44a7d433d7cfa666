// The security page: the identity check, then a new encryption password, a new recovery key and deleting the
// account.
#include <QBoxLayout>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "view_texts.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;

namespace {

// Two blocks share the page and take turns: the identity check shows while securityVerified is
// false, the actions show once it is true. Both are built up front and the switch is made purely
// by visibility in their refresh callbacks, so a model that drops the verified state brings the
// check back without rebuilding anything.
class SecurityPage : public AccountPageWidget {
 public:
  explicit SecurityPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s4"));
    setLayout(layout);
    layout->addWidget(makeIdentityBlock());
    layout->addWidget(makeActionsBlock());
  }

 private:
  // Holds one label and two fields, of which only the field for the chosen method is visible. Both
  // fields write to separate model values, so switching the method does not carry text from one to
  // the other.
  QWidget* makeIdentityBlock() {
    auto* block = new kit::Panel(ColorName::surface2, "md");
    auto* layout = column(space("s3"));
    const int pad = space("s3");
    layout->setContentsMargins(pad, pad, pad, pad);
    block->setLayout(layout);
    layout->addWidget(kit::paragraph(QString::fromUtf8(texts::verifyHeading), "section", FontWeight::semibold));
    layout->addWidget(
        kit::paragraph(QString::fromUtf8(texts::verifyExplain), "body", FontWeight::regular, ColorName::text2));

    auto* secretRow = row(space("s3"));
    auto* label = fieldLabel(qs(t::encryptionPassword));
    secretRow->addWidget(label);
    auto* password = makeSecretField(QString::fromUtf8(texts::currentPassword), "account.security.verifyPassword",
                                     model().plainSecrets());
    // The binding has a reader and a writer: the first turns the model's secret into text for the
    // field, the second stores what was typed. The field has no other link to the model.
    bindText(
        password, [this] { return model().securityVerifyPassword().str(); },
        [this](std::string s) { model().securityVerifyPassword.set(s); });
    auto* recovery = makeTextField(qs(t::recoveryKeyLabel), "account.security.verifyRecovery", 320);
    recovery->setMinimumWidth(320);
    bindText(
        recovery, [this] { return model().securityVerifyRecovery().str(); },
        [this](std::string s) { model().securityVerifyRecovery.set(s); });
    // The casts give both pointers the common type that the braced list needs for deduction.
    // Return in either field ends in the same model call as the submit button.
    for (QLineEdit* field : {static_cast<QLineEdit*>(password), static_cast<QLineEdit*>(recovery)})
      connect(field, &QLineEdit::returnPressed, this, [this] { model().verifySecret(); });
    secretRow->addWidget(password);
    secretRow->addWidget(recovery);
    secretRow->addStretch();
    layout->addLayout(secretRow);

    auto* buttons = row(space("s3"));
    buttons->addWidget(fieldLead());
    auto* submit = new kit::PrimaryButton(QString::fromUtf8(texts::verifyHeading));
    kit::identify(submit, "account.security.verifySubmit");
    connect(submit, &QAbstractButton::clicked, this, [this] { model().verifySecret(); });
    // Created without text because its wording depends on the method in use, which the refresh
    // callback knows.
    auto* toggle = makeLink({}, "account.security.verifyUseRecovery");
    connect(toggle, &QAbstractButton::clicked, this, [this] {
      model().securityVerifyUseRecovery.set(!model().securityVerifyUseRecovery());
      // Any message on display belongs to the attempt with the previous method, so it is cleared
      // along with the switch.
      model().info.set(std::nullopt);
    });
    buttons->addWidget(submit);
    buttons->addWidget(toggle);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* loading = makeLoadingHint(QString::fromUtf8(texts::verifying), "account.security.verifyLoading");
    layout->addWidget(loading);

    onRefresh([=, this] {
      const auto& mo = model();
      // A successful check hides the whole panel, including both fields; what appears instead is
      // decided by the actions block.
      block->setVisible(!mo.securityVerified());
      const bool withRecovery = mo.securityVerifyUseRecovery();
      label->setText(qs(withRecovery ? t::recoveryKeyLabel : t::encryptionPassword));
      password->setVisible(!withRecovery);
      recovery->setVisible(withRecovery);
      // The recovery key is trimmed before the test and the password is not, because blanks can be
      // part of a password. Three spaces therefore leave the button disabled in recovery mode but
      // count as input in password mode.
      const bool empty = withRecovery ? account::trimBlanks(mo.securityVerifyRecovery().view()).empty()
                                      : mo.securityVerifyPassword().empty();
      submit->setEnabled(!mo.busy() && !empty);
      // The link names the other method, the one a click would switch to, while the label above
      // names the current one.
      toggle->setText(QString::fromUtf8(withRecovery ? texts::verifyUsePassword : texts::verifyUseRecovery));
      toggle->setEnabled(!mo.busy());
      loading->setVisible(mo.securityVerifying());
    });
    return block;
  }

  // Three separate actions, divided by lines: changing the password, renewing the recovery key and
  // deleting the account. They share the busy state, but each has its own condition for being
  // enabled, so an unfinished password entry does not block the other two.
  QWidget* makeActionsBlock() {
    auto* block = new QWidget;
    auto* layout = column(space("s4"));
    block->setLayout(layout);
    const double height = kit::Theme::shared().size("controlH");

    auto* passwordSection = column(space("s2"));
    passwordSection->addWidget(
        kit::paragraph(QString::fromUtf8(texts::changePasswordHeading), "section", FontWeight::semibold));
    // Both values are read from the model, not from the fields. This is why the two writers below
    // store the new text first and check afterwards; in the opposite order the check would judge
    // the text before the last keystroke.
    auto check = [this] { model().checkPassword(model().newPassword(), model().newPasswordConfirm()); };
    auto* newPassword =
        makeSecretField(QString::fromUtf8(texts::newPassword), "account.security.newPassword", model().plainSecrets());
    bindText(
        newPassword, [this] { return model().newPassword().str(); },
        [this, check](std::string s) {
          model().newPassword.set(s);
          check();
        });
    auto* again = makeSecretField(qs(t::again), "account.security.newPasswordConfirm", model().plainSecrets());
    // The confirmation runs the same check as the first field, so the result is renewed whichever
    // of the two was edited last.
    bindText(
        again, [this] { return model().newPasswordConfirm().str(); },
        [this, check](std::string s) {
          model().newPasswordConfirm.set(s);
          check();
        });
    passwordSection->addWidget(newPassword);
    passwordSection->addWidget(again);
    auto* problem = kit::paragraph({}, "caption", FontWeight::regular, ColorName::dangerFg);
    passwordSection->addWidget(problem);
    auto* change = new kit::SecondaryButton(QString::fromUtf8(texts::changePasswordHeading), height);
    kit::identify(change, "account.security.changePassword");
    // No text is passed: the model already holds both entries through the bindings.
    connect(change, &QAbstractButton::clicked, this, [this] { model().changePassword(); });
    passwordSection->addWidget(change);
    layout->addLayout(passwordSection);
    layout->addWidget(new kit::Divider());

    auto* renew = new kit::SecondaryButton(qs(t::renewPrimary), height);
    kit::identify(renew, "account.security.newRecovery");
    connect(renew, &QAbstractButton::clicked, this, [this] { model().confirmNewRecoveryKey(); });
    layout->addWidget(renew);
    layout->addWidget(new kit::Divider());

    auto* deleteSection = column(space("s2"));
    deleteSection->addWidget(
        kit::paragraph(qs(t::deleteAccountTitle), "section", FontWeight::semibold, ColorName::dangerFg));
    deleteSection->addWidget(kit::paragraph(qs(t::deleteAccountMessage), "caption"));
    auto* email = makeTextField(QString::fromUtf8(texts::confirmEmailPrompt), "account.security.confirmEmail", 320);
    email->setMinimumWidth(320);
    // The address is an ordinary string in the model, so the reader returns it directly, without
    // the conversion that the secret fields use.
    bindText(
        email, [this] { return model().deleteEmail(); }, [this](std::string s) { model().deleteEmail.set(s); });
    deleteSection->addWidget(email);
    auto* remove = new kit::DangerButton(qs(t::deleteAccountTitle));
    kit::identify(remove, "account.security.deleteAccount");
    connect(remove, &QAbstractButton::clicked, this, [this] { model().confirmDeleteAccount(); });
    deleteSection->addWidget(remove);
    layout->addLayout(deleteSection);

    // The explicit list type brings three different button classes to one pointer type. The fixed
    // policy then holds each button at its size hint, where the column could otherwise stretch it
    // across the page.
    for (auto* button : std::initializer_list<QWidget*>{change, renew, remove})
      if (auto* b = dynamic_cast<QAbstractButton*>(button)) b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    onRefresh([=, this] {
      const auto& mo = model();
      block->setVisible(mo.securityVerified());
      const auto& s = mo.strength();
      // An untouched form shows no complaint, even if the model still holds a result with a
      // problem. The order of the tests also makes sure the result and its problem exist before
      // the text is read below.
      const bool showProblem = !mo.newPassword().empty() && s && s->problem;
      problem->setVisible(showProblem);
      if (showProblem) problem->setText(qs(*s->problem));
      // A missing strength result blocks the change just as a reported problem does. With "abc"
      // typed, for example, a result carrying a problem shows the message and disables the button;
      // a result without one hides the message and enables it.
      change->setEnabled(!mo.busy() && !mo.newPassword().empty() && s && !s->problem);
      renew->setEnabled(!mo.busy());
      // Deletion additionally waits for the model to find that the typed address matches, so the
      // button is not enabled by the identity check alone.
      remove->setEnabled(!mo.busy() && mo.deleteEmailMatches());
    });
    return block;
  }
};

}  // namespace

// Returns the page as its base type, since the class itself is not visible outside this file.
AccountPageWidget* makeSecurityPage(AccountModel& model) { return new SecurityPage(model); }

}  // namespace quorvel_app::account_views
