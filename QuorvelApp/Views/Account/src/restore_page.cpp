// The restore wizard: the source device, the version, the mode, then the import review.
#include <QBoxLayout>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "quorvel_app/kit/buttons.hpp"
#include "view_texts.hpp"

namespace quorvel_app::account_views {

namespace t = account::texts;

namespace {

QLabel* heading(const char* text) { return kit::paragraph(QString::fromUtf8(text), "section", FontWeight::semibold); }

// The page builds its three step boxes and the button row once, and afterwards only shows, hides
// and relabels them. Clicks write to the model or call it; what is on screen is read back from the
// model in the refresh callbacks, so no handler here marks a choice or changes the step itself.
// The rows for sources and versions are the exception to the fixed widgets: refreshChoices makes
// them from the model's lists.
class RestorePage : public AccountPageWidget {
 public:
  explicit RestorePage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s3"));
    setLayout(layout);

    sourceStep_ = new QWidget;
    auto* sourceLayout = column(space("s3"));
    sourceStep_->setLayout(sourceLayout);
    sourceLayout->addWidget(heading(texts::chooseSource));
    // The text starts empty because the refresh callback supplies it. The hint in the button row
    // has the same identifier, but the two are not on screen together: this one needs a first load
    // that has not finished, and the other needs either a finished load or a later step, where
    // this box is hidden.
    sourceLoading_ = makeLoadingHint({}, "account.restore.loading");
    sourceLayout->addWidget(sourceLoading_);
    sourceRows_ = new RowsBox(space("s2"));
    sourceLayout->addWidget(sourceRows_);
    noSources_ = kit::paragraph(QString::fromUtf8(texts::noSources), "body", FontWeight::regular, ColorName::text2);
    kit::identify(noSources_, "account.restore.empty");
    sourceLayout->addWidget(noSources_);
    // Adding the box to the installed layout makes it a child of the page, which then owns it
    // along with everything inside.
    layout->addWidget(sourceStep_);

    versionStep_ = new QWidget;
    auto* versionLayout = column(space("s3"));
    versionStep_->setLayout(versionLayout);
    versionLayout->addWidget(heading(texts::chooseVersion));
    versionRows_ = new RowsBox(space("s2"));
    versionLayout->addWidget(versionRows_);
    layout->addWidget(versionStep_);

    modeStep_ = makeModeStep();
    layout->addWidget(modeStep_);

    auto* buttons = row(space("s3"));
    auto* progress = makeLoadingHint({}, "account.restore.loading");
    buttons->addWidget(progress);
    buttons->addStretch();
    auto* back = new kit::SecondaryButton(QString::fromUtf8(texts::previous), kit::Theme::shared().size("controlH"));
    kit::identify(back, "account.restore.back");
    connect(back, &QAbstractButton::clicked, this, [this] { model().restoreBack(); });
    auto* next = new kit::PrimaryButton(qs(t::next));
    kit::identify(next, "account.restore.next");
    connect(next, &QAbstractButton::clicked, this, [this] { model().restoreNext(); });
    buttons->addWidget(back);
    buttons->addWidget(next);
    layout->addLayout(buttons);

    // The local widget pointers are captured by value because the callback runs after the
    // constructor has returned, when references to those locals would dangle.
    onRefresh([=, this] {
      const auto& mo = model();
      const auto step = mo.restoreStep();
      sourceStep_->setVisible(step == 0);
      versionStep_->setVisible(step == 1);
      // Step 2 and anything above it share the mode box, so one box is visible for any step from 0
      // up.
      modeStep_->setVisible(step >= 2);
      // The model's own message wins; the fixed text fills in only when that message is empty, so
      // the hint is not left blank.
      const auto message =
          qs(mo.restoreLoadingMessage().empty() ? std::string(t::readingVersions) : mo.restoreLoadingMessage());
      // During the first load of the source list (step 0, not loaded) the hint inside the source
      // box does this job, so this one stays hidden. A reload at step 0 with a list already
      // loaded, or any loading at step 1 or later, shows it here.
      progress->setVisible(mo.restoreLoading() && (step > 0 || mo.restoreLoaded()));
      setLoadingText(progress, message);
      back->setVisible(step >= 1);
      back->setEnabled(!mo.busy());
      next->setText(step >= 2 ? QString::fromUtf8(texts::checkAndRestore) : qs(t::next));
      // A chosen source is required on all steps, not just the first, so losing the selection also
      // disables the final button. The version is not tested here.
      next->setEnabled(!mo.busy() && mo.sourceIndex().has_value());

      // The list may be absent as well as empty; both count as having no sources, and the first
      // test guards the dereference.
      const bool hasSources = mo.sources() && !mo.sources()->sources.empty();
      sourceLoading_->setVisible(mo.restoreLoading() && !mo.restoreLoaded());
      setLoadingText(sourceLoading_, qs(mo.restoreLoadingMessage().empty() ? std::string(t::readingSources)
                                                                           : mo.restoreLoadingMessage()));
      // The rows give way in two cases: the first load is running, or a finished load found
      // nothing. For example, loading with loaded already true keeps the old rows visible during a
      // reload, while loaded with zero sources and no loading hides them and lets the empty notice
      // take their place.
      sourceRows_->setVisible(!(mo.restoreLoading() && !mo.restoreLoaded()) &&
                              !(mo.restoreLoaded() && !hasSources && !mo.restoreLoading()));
      noSources_->setVisible(!mo.restoreLoading() && mo.restoreLoaded() && !hasSources);
      refreshChoices();
    });
  }

 private:
  // Builds two pairs of choices, each pair standing for one boolean in the model: takeover or
  // copy, and replace or merge. The two buttons of a pair are marked from opposite values of that
  // boolean, so exactly one of them is marked.
  QWidget* makeModeStep() {
    auto* step = new QWidget;
    auto* layout = column(space("s3"));
    step->setLayout(layout);
    layout->addWidget(heading(texts::chooseMode));
    auto* deviceQuestion = kit::paragraph(QString::fromUtf8(texts::thisComputerIs), "body");
    layout->addWidget(deviceQuestion);
    auto* takeover = makeChoice("account.restore.mode.takeover");
    auto* copy = makeChoice("account.restore.mode.copy");
    layout->addWidget(takeover);
    layout->addWidget(copy);
    layout->addWidget(kit::paragraph(QString::fromUtf8(texts::whenLocalCommands), "body"));
    auto* replace = makeChoice("account.restore.apply.replace");
    auto* merge = makeChoice("account.restore.apply.merge");
    layout->addWidget(replace);
    layout->addWidget(merge);
    connect(takeover, &QAbstractButton::clicked, this, [this] { model().takeover.set(true); });
    connect(copy, &QAbstractButton::clicked, this, [this] { model().takeover.set(false); });
    connect(replace, &QAbstractButton::clicked, this, [this] { model().replace.set(true); });
    connect(merge, &QAbstractButton::clicked, this, [this] { model().replace.set(false); });
    onRefresh([=, this] {
      const auto& mo = model();
      const auto& o = mo.options();
      // With no options from the model this is false, so the device question and both its answers
      // stay hidden. Being true also proves that the options exist, which the takeover line below
      // relies on when it dereferences them.
      const bool ask = o && o->askDevice;
      deviceQuestion->setVisible(ask);
      takeover->setVisible(ask && o->takeoverAllowed);
      copy->setVisible(ask);
      // Merge has no such condition and stays visible, so this pair offers at least one answer
      // even when there are no options.
      replace->setVisible(o && o->replaceAllowed);
      setChoice(takeover, QString::fromUtf8(texts::takeoverChoice), mo.takeover());
      setChoice(copy, QString::fromUtf8(texts::copyChoice), !mo.takeover());
      setChoice(replace, QString::fromUtf8(texts::replaceChoice), mo.replace());
      setChoice(merge, QString::fromUtf8(texts::mergeChoice), !mo.replace());
      for (auto* choice : {takeover, copy, replace, merge}) choice->setEnabled(!mo.busy());
    });
    return step;
  }

  // The source and version rows are rebuilt when their lists change, and re-marked on every change.
  void refreshChoices() {
    const auto& mo = model();
    // The last list shown is kept as a copy and compared with the model's. Rebuilding only on a
    // difference leaves the buttons in place during ordinary refreshes, for instance when just the
    // selection or the busy state changes.
    if (mo.sources() != shownSources_) {
      shownSources_ = mo.sources();
      sourceRows_->clearRows();
      // The button list must be emptied together with the rows; otherwise the marking loops below
      // would go on using buttons of the previous list.
      sourceChoices_.clear();
      if (shownSources_)
        for (const auto& source : shownSources_->sources) {
          auto* choice = makeChoice("account.restore.source." + std::to_string(source.index));
          // The parts are joined with three spaces: name, platform, last sync, then the count with
          // its suffix. A count of 12 gives "12" followed directly by the suffix, and a note is
          // appended only when there is one.
          QString title = qs(source.name) + QStringLiteral("   ") + qs(source.platformText) + QStringLiteral("   ") +
                          qs(source.lastSyncText) + QStringLiteral("   ") + QString::number(source.recordCount) +
                          qs(t::countSuffix);
          if (!source.note.empty()) title += QStringLiteral("   ") + qs(source.note);
          // The index is copied into the handler because the loop variable refers to an element of
          // shownSources_, which is replaced when the next list arrives.
          connect(choice, &QAbstractButton::clicked, this,
                  [this, index = source.index] { model().sourceIndex.set(index); });
          sourceRows_->addRow(choice);
          sourceChoices_.push_back({choice, title, source.index});
        }
    }
    if (mo.versions() != shownVersions_) {
      shownVersions_ = mo.versions();
      versionRows_->clearRows();
      versionChoices_.clear();
      for (const auto& version : shownVersions_) {
        auto* choice = makeChoice("account.restore.version." + std::to_string(version.index));
        QString title = qs(version.label);
        // This tests whether a count is present, not its value, so a version with 0 records still
        // shows "0" in the brackets, while one without a count shows its label alone.
        if (version.recordCount)
          title +=
              QStringLiteral("（") + QString::number(*version.recordCount) + qs(t::countSuffix) + QStringLiteral("）");
        connect(choice, &QAbstractButton::clicked, this,
                [this, index = version.index] { model().versionIndex.set(index); });
        versionRows_->addRow(choice);
        versionChoices_.push_back({choice, title, version.index});
      }
    }
    for (const auto& c : sourceChoices_) {
      // With no source selected the optional index equals no row's index, so nothing is marked.
      // The comparison uses the index carried by the source, not its position in the list.
      setChoice(c.button, c.title, mo.sourceIndex() == c.index);
      c.button->setEnabled(!mo.busy());
    }
    for (const auto& c : versionChoices_) {
      setChoice(c.button, c.title, mo.versionIndex() == c.index);
      c.button->setEnabled(!mo.busy());
    }
  }

  // One row as the marking loops need it: the button, its full title, which is passed again at
  // each marking, and the model's index for it. The button pointer does not own the widget.
  struct Choice {
    QPushButton* button;
    QString title;
    std::int64_t index;
  };
  QWidget* sourceStep_ = nullptr;
  QWidget* versionStep_ = nullptr;
  QWidget* modeStep_ = nullptr;
  QWidget* sourceLoading_ = nullptr;
  QLabel* noSources_ = nullptr;
  RowsBox* sourceRows_ = nullptr;
  RowsBox* versionRows_ = nullptr;
  // What the rows currently show. It must change only together with the rows, since refreshChoices
  // takes equality with the model as proof that they are up to date.
  std::optional<account::RestoreSources> shownSources_;
  std::vector<account::VersionRow> shownVersions_;
  std::vector<Choice> sourceChoices_;
  std::vector<Choice> versionChoices_;
};

}  // namespace

// The class is local to this file, so this function is how other files obtain the page. The
// callbacks go on using the model after the call, so the model has to outlive the page.
AccountPageWidget* makeRestorePage(AccountModel& model) { return new RestorePage(model); }

}  // namespace quorvel_app::account_views
