// Unlocking with the encryption password or the recovery key, and the first choice of a Mac that is not yet a
// sync device (restore from a device, or start fresh).
#include <QBoxLayout>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;

namespace {

// Two alternatives share the page: the unlock form, and the choice between restoring and starting
// fresh. Both read the same chooseRestore flag with opposite results, so exactly one is visible,
// and a change of that flag in the model is what moves the user from one to the other.
class UnlockPage : public AccountPageWidget {
 public:
  explicit UnlockPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s3"));
    setLayout(layout);
    layout->addWidget(makeForm());
    layout->addWidget(makeChoice());
  }

 private:
  // Password and recovery key each have their own field and model value, with one shared label in
  // front. Only the field for the current method shows, and the button beside it serves both,
  // leaving the model to read useRecovery.
  QWidget* makeForm() {
    auto* form = new QWidget;
    auto* layout = column(space("s3"));
    form->setLayout(layout);
    layout->addWidget(kit::paragraph(qs(t::unlockHeading), "section", FontWeight::semibold));
    auto* fieldRow = row(space("s3"));
    auto* label = fieldLabel(qs(t::encryptionPassword));
    fieldRow->addWidget(label);
    auto* password = makeSecretField(qs(t::encryptionPassword), "account.unlock.password", model().plainSecrets());
    bindText(
        password, [this] { return model().unlockPassword().str(); },
        [this](std::string s) { model().unlockPassword.set(s); });
    fieldRow->addWidget(password);
    auto* recovery = makeTextField(qs(t::recoveryKeyLabel), "account.unlock.recoveryKey", 320);
    recovery->setMinimumWidth(320);
    bindText(
        recovery, [this] { return model().unlockRecovery().str(); },
        [this](std::string s) { model().unlockRecovery.set(s); });
    fieldRow->addWidget(recovery);
    auto* submit = new kit::PrimaryButton(qs(t::unlock));
    kit::identify(submit, "account.unlock.submit");
    // Nothing is passed along, because the bindings have already stored the typed text in the
    // model by the time of the click.
    connect(submit, &QAbstractButton::clicked, this, [this] { model().unlock(); });
    fieldRow->addWidget(submit);
    fieldRow->addStretch();
    layout->addLayout(fieldRow);
    auto* toggle = makeLink({}, "account.unlock.useRecovery");
    // Only the flag is flipped. The typed text stays in the model, so switching back shows the
    // earlier entry again.
    connect(toggle, &QAbstractButton::clicked, this, [this] { model().useRecovery.set(!model().useRecovery()); });
    layout->addWidget(toggle);
    auto* loading = makeLoadingHint(qs(t::unlocking), "account.unlock.loading");
    layout->addWidget(loading);
    onRefresh([=, this] {
      const auto& mo = model();
      // Without any state the form is the one that shows; the choice appears only when a state
      // exists and asks for it.
      form->setVisible(!(mo.state() && mo.state()->chooseRestore));
      const bool withRecovery = mo.useRecovery();
      label->setText(qs(withRecovery ? t::recoveryKeyLabel : t::encryptionPassword));
      password->setVisible(!withRecovery);
      recovery->setVisible(withRecovery);
      // The test looks at the field in use. A password left behind in the hidden field does not
      // enable the button while the recovery key is empty.
      submit->setEnabled(!mo.busy() && !(withRecovery ? mo.unlockRecovery().empty() : mo.unlockPassword().empty()));
      toggle->setText(qs(withRecovery ? t::usePasswordUnlockLink : t::useRecoveryLink));
      toggle->setEnabled(!mo.busy());
      loading->setVisible(mo.unlockLoading());
    });
    return form;
  }

  // Within this class the name means this method, not the helper taking an identifier that the
  // restore page uses for its choice buttons. Starting fresh takes two stages here: the first
  // button makes the offer, and a second one in the name block actually starts.
  QWidget* makeChoice() {
    auto* choice = new QWidget;
    auto* layout = column(space("s3"));
    choice->setLayout(layout);
    layout->addWidget(kit::paragraph(qs(t::cloudDataHeading), "section", FontWeight::semibold));
    auto* count = kit::paragraph({}, "body");
    layout->addWidget(count);
    auto* buttons = row(space("s3"));
    auto* restore = new kit::PrimaryButton(qs(t::restoreFromDevice));
    kit::identify(restore, "account.unlock.restore");
    connect(restore, &QAbstractButton::clicked, this, [this] { model().openRestore(); });
    auto* fresh = new kit::SecondaryButton(qs(t::startFresh), kit::Theme::shared().size("controlH"));
    kit::identify(fresh, "account.unlock.fresh");
    // This does not start anything by itself as far as the page is concerned; the name block below
    // waits for askFreshName in the model.
    connect(fresh, &QAbstractButton::clicked, this, [this] { model().offerFreshStart(); });
    buttons->addWidget(restore);
    buttons->addWidget(fresh);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The name entry, its button and the loading hint are grouped in one widget so that a single
    // visibility call covers all three.
    auto* nameBlock = new QWidget;
    auto* nameLayout = column(space("s3"));
    nameBlock->setLayout(nameLayout);
    nameLayout->addWidget(kit::paragraph(qs(t::nameThisComputer), "body", FontWeight::medium));
    auto* nameRow = row(space("s3"));
    auto* name = makeTextField(qs(t::deviceNamePrompt), "account.unlock.deviceName", 320);
    name->setMinimumWidth(320);
    bindText(
        name, [this] { return model().freshName(); }, [this](std::string s) { model().freshName.set(s); });
    nameRow->addWidget(name);
    auto* start = new kit::PrimaryButton(qs(t::startSync));
    kit::identify(start, "account.unlock.freshConfirm");
    connect(start, &QAbstractButton::clicked, this, [this] { model().startFresh(); });
    nameRow->addWidget(start);
    nameRow->addStretch();
    nameLayout->addLayout(nameRow);
    // The form's hint has the same identifier and follows the same unlockLoading flag. Since the
    // form and the choice are never visible together, only one of the two hints can be seen.
    auto* loading = makeLoadingHint(qs(t::startingSync), "account.unlock.loading");
    nameLayout->addWidget(loading);
    layout->addWidget(nameBlock);

    onRefresh([=, this] {
      const auto& mo = model();
      choice->setVisible(mo.state() && mo.state()->chooseRestore);
      // The zero merely avoids reading a missing state; the whole choice is hidden then, so that
      // figure is not seen. With 7 local commands the line reads the prefix, "7" and the suffix.
      const auto commands = mo.state() ? mo.state()->localCommands : 0;
      count->setText(qs(t::localCommandsPrefix) + QString::number(commands) + qs(t::localCommandsSuffix));
      restore->setEnabled(!mo.busy());
      fresh->setEnabled(!mo.busy());
      nameBlock->setVisible(mo.askFreshName());
      // Starting needs a name with something other than blanks, the same rule as on the set-up
      // page. The check uses freshName, which is separate from the device name entered there.
      start->setEnabled(!mo.busy() && !account::trimBlanks(mo.freshName()).empty());
      loading->setVisible(mo.unlockLoading());
    });
    return choice;
  }
};

}  // namespace

// The unlock page, too, is reached only through its base type. Its callbacks hold on to the model,
// which must stay alive as long as the page does.
AccountPageWidget* makeUnlockPage(AccountModel& model) { return new UnlockPage(model); }

}  // namespace quorvel_app::account_views
