// The encryption set-up: password, recovery key, the four groups typed back, the device name. In renewing mode
// only the key and its confirmation show.
#include <QBoxLayout>
#include <QFontDatabase>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;

namespace {

QLabel* heading(const QString& text) { return kit::paragraph(text, "section", FontWeight::semibold); }

// The step titles and the four step boxes are all built at the start, and setupStep in the model
// picks the box that shows. Three of the forward buttons call the model and leave the next step to
// it; only the key page sets the step directly. The typed password, key and device name live in
// the model, so moving between boxes loses nothing held here.
class SetupPage : public AccountPageWidget {
 public:
  explicit SetupPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s4"));
    setLayout(layout);
    layout->addWidget(makeSteps());
    layout->addWidget(makePasswordStep());
    layout->addWidget(makeKeyStep());
    layout->addWidget(makeConfirmStep());
    layout->addWidget(makeDeviceStep());
  }

 private:
  // Makes the frame of one step and hands its layout back through the reference, so a caller must
  // call this before adding anything to inner. It also registers the visibility rule, which is why
  // the callers' own refresh callbacks deal only with the contents.
  QWidget* stepBox(QVBoxLayout*& inner, std::int64_t step) {
    // A child of the page from the start: shown while on its own, it would be a window of its own for a moment.
    auto* box = new QWidget(this);
    inner = column(space("s3"));
    box->setLayout(inner);
    onRefresh([this, box, step] {
      // The step is capped at 3, so a model that counts past the last step keeps the device box
      // visible: 5 becomes 3 and matches that box. The template argument is spelled out because
      // both operands of std::min must have one type.
      const auto current = std::min<std::int64_t>(model().setupStep(), 3);
      box->setVisible(current == step);
    });
    return box;
  }

  QWidget* makeSteps() {
    auto* steps = new QWidget;
    auto* layout = row(space("s3"));
    steps->setLayout(layout);
    kit::identify(steps, "account.setup.steps");
    // The position in this array is the step number, which the highlighting and the renewing rule
    // below depend on. Reordering the titles means changing both.
    const std::array<std::string_view, 4> titles = {t::step1, t::step2, t::step3, t::step4};
    std::vector<QLabel*> labels;
    for (const auto title : titles) {
      labels.push_back(kit::paragraph(qs(title), "caption"));
      labels.back()->setWordWrap(false);
      layout->addWidget(labels.back());
    }
    layout->addStretch();
    // The vector is captured by copy, as the local one is gone once this method returns. The
    // labels themselves belong to the steps widget.
    onRefresh([this, steps, labels] {
      const auto step = model().setupStep();
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool current = static_cast<std::int64_t>(i) == step;
        labels[i]->setFont(kit::Theme::shared().font("caption", current ? FontWeight::semibold : FontWeight::regular));
        kit::setTextColor(labels[i], current ? ColorName::accent : ColorName::text3);
        // Renewing needs no password and no device name, so titles 0 and 3 disappear and only the
        // key (1) and its confirmation (2) remain.
        labels[i]->setVisible(!(model().renewing() && (i == 0 || i == 3)));
      }
      // The current step is otherwise expressed only by weight and colour, so it is also given as
      // a number, counted from one: step 0 is described as "1".
      steps->setAccessibleDescription(QString::number(step + 1));
    });
    return steps;
  }

  QWidget* makePasswordStep() {
    QVBoxLayout* inner = nullptr;
    auto* box = stepBox(inner, 0);
    inner->addWidget(heading(qs(t::step1)));
    inner->addWidget(kit::paragraph(qs(t::passwordExplain), "body", FontWeight::regular, ColorName::text2));
    // Judges the pair as stored in the model, so each writer below must store its own text before
    // calling it. The security page uses the same model call and the same strength result for its
    // new password.
    auto check = [this] { model().checkPassword(model().setupPassword(), model().setupPasswordConfirm()); };

    auto* first = row(space("s3"));
    first->addWidget(fieldLabel(qs(t::encryptionPassword)));
    auto* password = makeSecretField(qs(t::encryptionPassword), "account.setup.password", model().plainSecrets());
    bindText(
        password, [this] { return model().setupPassword().str(); },
        [this, check](std::string s) {
          model().setupPassword.set(s);
          check();
        });
    first->addWidget(password);
    auto* strength = kit::paragraph({}, "caption");
    // Wrapping is off so that the short verdict stays on one line beside the field.
    strength->setWordWrap(false);
    kit::identify(strength, "account.setup.strength");
    first->addWidget(strength);
    first->addStretch();
    inner->addLayout(first);

    auto* second = row(space("s3"));
    second->addWidget(fieldLabel(qs(t::again)));
    auto* again = makeSecretField(qs(t::again), "account.setup.passwordConfirm", model().plainSecrets());
    bindText(
        again, [this] { return model().setupPasswordConfirm().str(); },
        [this, check](std::string s) {
          model().setupPasswordConfirm.set(s);
          check();
        });
    second->addWidget(again);
    second->addStretch();
    inner->addLayout(second);

    auto* problem = kit::paragraph({}, "caption", FontWeight::regular, ColorName::dangerFg);
    kit::identify(problem, "account.setup.problem");
    inner->addWidget(problem);

    auto* actions = row(space("s3"));
    auto* loading = makeLoadingHint(qs(t::makingKeys), "account.setup.loading");
    actions->addWidget(loading);
    actions->addStretch();
    auto* next = new kit::PrimaryButton(qs(t::next));
    // The next buttons of the key and confirmation steps carry the same identifier. That works
    // because the boxes are shown one at a time, so only one such button is on screen.
    kit::identify(next, "account.setup.next");
    connect(next, &QAbstractButton::clicked, this, [this] { model().createKeys(); });
    actions->addWidget(next);
    inner->addLayout(actions);

    onRefresh([=, this] {
      const auto& s = model().strength();
      // The prefix stays even before there is a result; only the verdict after it is left empty,
      // so the row keeps its label.
      strength->setText(qs(t::strengthPrefix) + (s ? qs(s->strengthText) : QString()));
      // The problem is held back while the first field is empty, so nobody is corrected before
      // typing.
      const bool showProblem = s && s->problem && !model().setupPassword().empty();
      problem->setVisible(showProblem);
      if (showProblem) problem->setText(qs(*s->problem));
      loading->setVisible(model().setupLoading());
      // The conditions on the password pair sit behind canCreateKeys in the model, not here; this
      // callback adds only the busy state.
      next->setEnabled(!model().busy() && model().canCreateKeys());
    });
    return box;
  }

  QWidget* makeKeyStep() {
    QVBoxLayout* inner = nullptr;
    auto* box = stepBox(inner, 1);
    inner->addWidget(heading(qs(t::step2)));
    inner->addWidget(kit::paragraph(qs(t::keyExplain), "body", FontWeight::regular, ColorName::text2));
    auto* key = new QLabel;
    // Plain text stops Qt from interpreting any character of the key as markup, and the mouse flag
    // lets the user select it by hand as well as use the copy button.
    key->setTextFormat(Qt::PlainText);
    key->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The pixel size must be a whole number, so the theme's size is rounded: 13.4 would give 13.
    // The fixed-width font keeps the characters of the key aligned and easier to compare.
    mono.setPixelSize(qRound(kit::Theme::shared().fontSize("body")));
    key->setFont(mono);
    const int pad = space("s3");
    auto* keyBox = new kit::Panel(ColorName::surface2, "sm");
    auto* keyLayout = column(0);
    keyLayout->setContentsMargins(pad, pad, pad, pad);
    keyLayout->addWidget(key);
    keyBox->setLayout(keyLayout);
    kit::identify(key, "account.setup.recoveryKey");
    inner->addWidget(keyBox);

    auto* buttons = row(space("s3"));
    const double height = kit::Theme::shared().size("controlH");
    auto* saveFile = new kit::SecondaryButton(qs(t::saveFile), height);
    kit::identify(saveFile, "account.setup.saveFile");
    connect(saveFile, &QAbstractButton::clicked, this, [this] { model().saveRecoveryKeyFile(); });
    auto* copy = new kit::SecondaryButton(qs(t::copy), height);
    kit::identify(copy, "account.setup.copy");
    connect(copy, &QAbstractButton::clicked, this, [this] { model().copyRecoveryKey(); });
    buttons->addWidget(saveFile);
    buttons->addWidget(copy);
    buttons->addStretch();
    inner->addLayout(buttons);
    inner->addWidget(kit::paragraph(qs(t::keyWarning), "caption", FontWeight::regular, ColorName::warningFg));
    auto* actions = row(space("s3"));
    actions->addStretch();
    auto* next = new kit::PrimaryButton(qs(t::next));
    kit::identify(next, "account.setup.next");
    // Moving on from the key needs no work by the model, so the step is set directly to 2, the
    // confirmation. Whether the key was really kept is tested there, not here.
    connect(next, &QAbstractButton::clicked, this, [this] { model().setupStep.set(2); });
    actions->addWidget(next);
    inner->addLayout(actions);
    onRefresh([this, key] {
      // Without a recovery object the text becomes empty, so a key that has been dropped from the
      // model also leaves the label.
      const auto text = model().recovery() ? qs(model().recovery()->recoveryKey.view()) : QString();
      // The label is touched only when the key differs, so an ordinary refresh does not disturb a
      // selection the user is making in it.
      if (key->text() != text) key->setText(text);
    });
    return box;
  }

  // Asks for four groups of the key. The fields are bound to slots 0 to 3 of the model's typed
  // values, and the recovery object says which group number belongs in which slot.
  QWidget* makeConfirmStep() {
    QVBoxLayout* inner = nullptr;
    auto* box = stepBox(inner, 2);
    auto* groups = heading({});
    kit::identify(groups, "account.setup.groups");
    inner->addWidget(groups);
    auto* fields = row(space("s2"));
    std::vector<QLineEdit*> entries;
    for (std::size_t i = 0; i < 4; ++i) {
      // The identifiers count from one and the slots from zero: the field for slot 0 is
      // "account.setup.confirm1" and the one for slot 3 is "account.setup.confirm4".
      auto* field = makeTextField({}, "account.setup.confirm" + std::to_string(i + 1), 80);
      field->setFixedWidth(80);
      // The slot number is captured by value; a reference would point to a loop variable that no
      // longer exists when the text changes.
      bindText(
          field, [this, i] { return model().typed()[i].str(); }, [this, i](std::string s) { model().setTyped(i, s); });
      fields->addWidget(field);
      entries.push_back(field);
    }
    fields->addStretch();
    inner->addLayout(fields);
    auto* actions = row(space("s3"));
    actions->addStretch();
    auto* next = new kit::PrimaryButton(qs(t::next));
    kit::identify(next, "account.setup.next");
    connect(next, &QAbstractButton::clicked, this, [this] { model().confirmRecovery(); });
    actions->addWidget(next);
    inner->addLayout(actions);
    onRefresh([this, groups, entries, next] {
      const auto& recovery = model().recovery();
      groups->setText(qs(t::confirmHeading) + (recovery ? qs(recovery->groupsLabel) : QString()));
      // Labels publish no text to accessibility; the description carries which groups to type.
      groups->setAccessibleDescription(groups->text());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        // This guards both a missing recovery object and a list shorter than the fields. If groups
        // holds 2, 5 and 7, the first three fields ask for those numbers and the fourth gets an
        // empty prompt.
        const bool named = recovery && recovery->groups.size() > i;
        entries[i]->setPlaceholderText(
            named ? qs(t::groupPrefix) + QString::number(recovery->groups[i]) + qs(t::groupSuffix) : QString());
        // The prompt is the field's accessibility label, as for every other field.
        entries[i]->setAccessibleDescription(entries[i]->placeholderText());
      }
      // Only the busy state matters here. Empty or partial entries do not disable the button, so
      // confirmRecovery has to deal with them.
      next->setEnabled(!model().busy());
    });
    return box;
  }

  QWidget* makeDeviceStep() {
    QVBoxLayout* inner = nullptr;
    auto* box = stepBox(inner, 3);
    inner->addWidget(heading(qs(t::step4)));
    auto* name = makeTextField(qs(t::deviceNamePrompt), "account.setup.deviceName", 320);
    name->setMinimumWidth(320);
    bindText(
        name, [this] { return model().deviceName(); }, [this](std::string s) { model().deviceName.set(s); });
    inner->addWidget(name);
    auto* actions = row(space("s3"));
    auto* loading = makeLoadingHint(qs(t::startingSync), "account.setup.loading");
    actions->addWidget(loading);
    actions->addStretch();
    auto* finish = new kit::PrimaryButton(qs(t::finishSetup));
    kit::identify(finish, "account.setup.finish");
    connect(finish, &QAbstractButton::clicked, this, [this] { model().finishSetup(); });
    actions->addWidget(finish);
    inner->addLayout(actions);
    onRefresh([this, loading, finish] {
      loading->setVisible(model().setupLoading());
      // A name made only of blanks counts as missing, so "  " leaves the button disabled while "
      // Desk " enables it. The trimming is for this test alone; the stored name keeps its blanks.
      finish->setEnabled(!model().busy() && !account::trimBlanks(model().deviceName()).empty());
    });
    return box;
  }
};

}  // namespace

// One page serves both the first set-up and renewing, since the mode is read from the model at
// each refresh and not fixed here.
AccountPageWidget* makeSetupPage(AccountModel& model) { return new SetupPage(model); }

}  // namespace quorvel_app::account_views
