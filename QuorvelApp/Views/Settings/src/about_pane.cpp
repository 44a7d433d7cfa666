/*
 * Shows the program's version, build, commit and data folder, the update check and the list of
 * components with their licences. The pane is built once from its context; after that, changes of
 * the update checker ask for a later refresh, which reads the settings store and the checker again
 * and fills the live parts. Clicks go the other way, to the store or the checker, and their effect
 * comes back through the same refresh. Without an update checker the update section is left out
 * altogether.
 */
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>

#include "panes.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/settings/update_links.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::settings_views {
namespace tx = settings::texts;
namespace {

// A text value of the Info.plist beside the executable (Contents/Info.plist), or "-".
QString infoValue(const QString& key) {
  // In an application bundle the executable lies in Contents/MacOS, so one step up leads to
  // Contents/Info.plist. Elsewhere the file is normally absent and the caller gets the
  // placeholder.
  QFile plist(QCoreApplication::applicationDirPath() + QStringLiteral("/../Info.plist"));
  if (!plist.open(QIODevice::ReadOnly)) return kit::qs(tx::missingValue);
  // A text search, not a plist parser: it finds only a key followed directly by a string value,
  // and returns the text as written, so an entity such as &amp; stays undecoded. The key is
  // escaped so that its characters match literally.
  const QRegularExpression pattern(
      QStringLiteral("<key>%1</key>\\s*<string>([^<]*)</string>").arg(QRegularExpression::escape(key)));
  // Reads at most 1 << 20 = 1048576 bytes; a key beyond that counts as missing.
  const auto match = pattern.match(QString::fromUtf8(plist.read(1 << 20)));
  return match.hasMatch() ? match.captured(1) : kit::qs(tx::missingValue);
}

// Returns the label it was given, so the call can stand inside the one that adds the row.
QLabel* selectable(QLabel* label, std::string_view identifier) {
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  kit::identify(label, identifier);
  return label;
}

// The line beside "检查更新": a busy indicator while checking, else when the last check was, if ever.
struct CheckLine {
  bool checking = false;
  std::optional<std::string> lastChecked;
  friend bool operator==(const CheckLine&, const CheckLine&) = default;
};

// The outcome of the last check, with the links an available update offers.
struct CheckResult {
  kit::Tone tone = kit::Tone::info;
  QString title;
  QString message;
  // These three stay false for every outcome but an available update, so no buttons appear under
  // the others.
  bool available = false;
  bool pageLink = false;
  bool notesLink = false;
  friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

// `updater_` may be null. Then no watch is connected, buildUpdates() does not run and the update
// widgets stay null, so refresh() has to stop before it touches them.
class AboutPane final : public StoreBoundPane {
 public:
  explicit AboutPane(const PaneContext& context)
      : StoreBoundPane(context.window->settings), context_(context), updater_(context.window->updateChecker) {
    kit::identify(this, "settings.pane.about");
    if (updater_) {
      stateWatch_ = updater_->stateChanged.connect([this] { refreshLater(); });
      copiedWatch_ = updater_->copiedFeedbackChanged.connect([this] { refreshLater(); });
    }
    // Comes last, because build() reads `context_` and `updater_`, and is called here rather than
    // in the base constructor, where virtual calls would not yet reach this class.
    setUp();
  }
  // The checker is shared and can outlive the pane. Its signals hold lambdas that capture this
  // pane, so both must be disconnected here.
  ~AboutPane() override {
    if (!updater_) return;
    updater_->stateChanged.disconnect(stateWatch_);
    updater_->copiedFeedbackChanged.disconnect(copiedWatch_);
  }

 protected:
  void build(Form& form) override {
    // Made before the sections, so that a settings error has its place ahead of them.
    errors_ = form.region<std::optional<Notice>>();
    Section build = form.section(kit::qs(Copy::appName()));
    build.row(kit::qs(tx::aboutVersion),
              selectable(kit::label(kit::qs(context_.window->engine->version())), "settings.version"));
    build.row(kit::qs(tx::aboutBuild),
              selectable(kit::label(infoValue(QStringLiteral("CFBundleVersion"))), "settings.build"));
    build.row(kit::qs(tx::aboutCommit),
              selectable(kit::label(infoValue(QStringLiteral("QVCommit"))), "settings.commit"));
    // A long path loses its middle, which keeps the start and the last folder readable.
    QLabel* dir = selectable(kit::elidedLabel(kit::qs(context_.window->dataDir), 1, "body", kit::FontWeight::regular,
                                              kit::ColorName::text, Qt::ElideMiddle),
                             "settings.dataDir");
    dir->setMinimumWidth(360);
    dir->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    build.row(kit::qs(tx::aboutDataDir), dir);

    if (updater_) buildUpdates(form);

    Section credits = form.section(kit::qs(tx::sectionComponents));
    credits.add(kit::label(kit::qs(tx::componentsIntro), "caption", kit::FontWeight::regular, kit::ColorName::text2));
    for (const auto& component : tx::components)
      credits.row(kit::qs(component.name),
                  kit::label(kit::qs(component.license), "body", kit::FontWeight::regular, kit::ColorName::text2));
  }

  void refresh() override {
    // Ahead of the check for the updater, as errors of the store matter without one too.
    showSettingsError(*errors_, *store_);
    if (!updater_) return;
    // A setting that was never stored shows as off.
    showChecked(autoCheck_, store_->settings().autoCheckUpdates.value_or(false));
    showCheckLine();
    check_->setEnabled(!updater_->isChecking());
    showCheckResult();
  }

 private:
  void buildUpdates(Form& form) {
    Section section = form.section(kit::qs(tx::sectionUpdates), kit::qs(tx::updatesFooter));
    autoCheck_ = section.toggle(kit::qs(tx::autoCheck), "settings.update.autoCheck", [this](bool on) {
      store_->setAutoCheckUpdates(on);
      // "Saved" is announced only when the store says it did save, and only if the window offers a
      // toast.
      if (store_->saved() && context_.toast) context_.toast(std::string(tx::saved));
    });
    auto* line = new QHBoxLayout;
    line->setSpacing(kit::space("s3"));
    checkLine_ = new LiveRegion<CheckLine>(0);
    line->addWidget(checkLine_);
    line->addStretch();
    check_ = new kit::SecondaryButton(kit::qs(tx::checkUpdates), kit::size("controlH"));
    kit::identify(check_, "settings.update.check");
    QObject::connect(check_, &QPushButton::clicked, this, [this] {
      // Asks again although refresh() disables the button during a check: that refresh comes later
      // than the state change, so a second click could arrive in between.
      if (!updater_->isChecking()) updater_->check(false);
    });
    line->addWidget(check_);
    section.add(line);
    checkResult_ = section.region<std::optional<CheckResult>>();
  }

  // While checking, a busy indicator and its text; else when the last check was, if ever.
  void showCheckLine() {
    const Settings& s = store_->settings();
    // While a check runs, the time of the last one is left out even if known, so the line has one
    // of three forms: busy, last checked, or never checked.
    CheckLine line{updater_->isChecking(), std::nullopt};
    if (!line.checking && s.lastUpdateCheckMs)
      line.lastChecked = std::string(tx::lastChecked) + settings::formatCheckTime(*s.lastUpdateCheckMs);
    checkLine_->show(line, [&](QVBoxLayout& column, const CheckLine& shown) {
      if (shown.checking) {
        // A busy indicator and its text, one element for accessibility.
        auto* checking = new QWidget;
        auto* pair = new QHBoxLayout(checking);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(kit::space("s2"));
        auto* busy = new kit::BusyBar;
        busy->setFixedSize(kit::size("controlH"), kit::space("s2"));
        pair->addWidget(busy);
        pair->addWidget(kit::label(kit::qs(tx::checking), "caption", kit::FontWeight::regular, kit::ColorName::text2));
        kit::identify(checking, "settings.update.checking");
        checking->setAccessibleName(kit::qs(tx::checking));
        checking->setAccessibleDescription(kit::qs(tx::checking));
        column.addWidget(checking);
      } else if (!shown.lastChecked) {
        // No check has been made yet, so the line names the action instead of a time.
        column.addWidget(kit::label(kit::qs(tx::checkUpdates)));
      } else {
        QLabel* last =
            kit::label(kit::qs(*shown.lastChecked), "caption", kit::FontWeight::regular, kit::ColorName::text2);
        kit::identify(last, "settings.update.lastChecked");
        column.addWidget(last);
      }
    });
  }

  // The outcome of the last check, with what an available update offers.
  void showCheckResult() {
    using namespace settings::update_state;
    // A state other than the three below leaves `result` empty, and the bar disappears.
    const auto& state = updater_->state();
    std::optional<CheckResult> result;
    if (const auto* upToDate = std::get_if<UpToDate>(&state)) {
      result = CheckResult{kit::Tone::success, kit::qs(settings::upToDateTitle(upToDate->version)),
                           kit::qs(std::string(tx::lastChecked) + settings::formatCheckTime(upToDate->checkedAtMs))};
    } else if (const auto* failed = std::get_if<Failed>(&state)) {
      result = CheckResult{kit::Tone::warning, kit::qs(failed->message), QString()};
    } else if (const auto* available = std::get_if<Available>(&state)) {
      // Manifest texts are outside input: shown as plain text, links only when safe.
      const auto& update = available->result;
      // Each link has its own flag, so an update with an unsuitable download page can still offer
      // its notes. An empty notes address gives no button.
      result = CheckResult{kit::Tone::info,
                           kit::qs(settings::availableTitle(update.latestVersion)),
                           kit::qs(update.notesSummary),
                           true,
                           settings::isSafeHttpsLink(update.downloadPage),
                           !update.notesUrl.empty() && settings::isSafeHttpsLink(update.notesUrl)};
    }
    checkResult_->show(result, [&](QVBoxLayout& column, const std::optional<CheckResult>& shown) {
      // The buttons of the earlier content are being replaced, so the old pointer must not be
      // kept; updateButtons() sets it again if there is an update to offer.
      copy_ = nullptr;
      if (!shown) return;
      QWidget* bar = new kit::InfoBar(shown->tone, shown->title, shown->message);
      kit::identify(bar, "settings.update.status");
      column.addWidget(bar);
      if (shown->available) column.addLayout(updateButtons(shown->pageLink, shown->notesLink));
    });
    // The copied state is not part of CheckResult, so a change of it alone leaves the result
    // equal. The button's text is therefore set here, outside the builder, on every refresh.
    if (copy_) copy_->setText(kit::qs(updater_->copiedFeedback() ? tx::copied : tx::copyCommand));
  }

  QHBoxLayout* updateButtons(bool pageLink, bool notesLink) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kit::space("s2"));
    QPushButton* copy = new kit::PrimaryButton(kit::qs(tx::copyCommand));
    kit::identify(copy, "settings.update.copyCmd");
    copy_ = copy;
    QObject::connect(copy, &QPushButton::clicked, this, [this] {
      // The toast appears only when the command did reach the clipboard by the checker's answer.
      if (updater_->copyInstallCommand() && context_.toast) context_.toast(std::string(tx::copied));
    });
    buttons->addWidget(copy);
    if (pageLink) {
      QPushButton* page = new kit::SecondaryButton(kit::qs(tx::downloadPage), kit::size("controlH"));
      kit::identify(page, "settings.update.downloadPage");
      QObject::connect(page, &QPushButton::clicked, this, [this] { updater_->openDownloadPage(); });
      buttons->addWidget(page);
    }
    if (notesLink) {
      QPushButton* notes = new kit::SecondaryButton(kit::qs(tx::releaseNotes), kit::size("controlH"));
      kit::identify(notes, "settings.update.notes");
      QObject::connect(notes, &QPushButton::clicked, this, [this] { updater_->openReleaseNotes(); });
      buttons->addWidget(notes);
    }
    // The stretch takes the spare width and keeps the buttons together at the leading edge.
    buttons->addStretch();
    return buttons;
  }

  PaneContext context_;
  // Shared ownership keeps the checker alive at least until the destructor has disconnected from
  // it.
  std::shared_ptr<settings::UpdateChecker> updater_;
  std::uint64_t stateWatch_ = 0;
  std::uint64_t copiedWatch_ = 0;
  NoticeRegion* errors_ = nullptr;
  QAbstractButton* autoCheck_ = nullptr;
  LiveRegion<CheckLine>* checkLine_ = nullptr;
  QPushButton* check_ = nullptr;
  LiveRegion<std::optional<CheckResult>>* checkResult_ = nullptr;
  QPushButton* copy_ = nullptr;  // while an available update shows
};

}  // namespace

// The pane is made without a parent, so the caller has to place it in a parent or delete it.
QWidget* makeAboutPane(const PaneContext& context) { return new AboutPane(context); }

}  // namespace quorvel_app::settings_views
