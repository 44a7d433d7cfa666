// The daily cloud versions of each device, each with its restore button.
#include <QBoxLayout>

#include "pages.hpp"
#include "quorvel_app/account/account_texts.hpp"
#include "view_texts.hpp"

namespace quorvel_app::account_views {

namespace {

// Lists the snapshots under a heading per device. As on the devices page, a refresh updates
// visibility each time but recreates the rows only when the history or the busy flag differs from
// shown_.
class HistoryPage : public AccountPageWidget {
 public:
  explicit HistoryPage(AccountModel& m) : AccountPageWidget(m) {
    auto* layout = column(space("s3"));
    setLayout(layout);
    auto* loading = makeLoadingHint(QString::fromUtf8(texts::readingHistory), "account.history.loading");
    layout->addWidget(loading);
    rows_ = new RowsBox(space("s3"));
    layout->addWidget(rows_);
    // Shares its identifier with the hint above. The two are not visible together, because this
    // one needs the list to be shown and the list is hidden while the history loads.
    auto* restoring = makeLoadingHint({}, "account.history.loading");
    layout->addWidget(restoring);
    auto* empty = kit::paragraph(QString::fromUtf8(texts::noHistory), "body", FontWeight::regular, ColorName::text2);
    kit::identify(empty, "account.history.empty");
    layout->addWidget(empty);

    onRefresh([=, this] {
      const auto& mo = model();
      // Groups without snapshots do not count, so a history that holds only such groups shows the
      // empty text rather than a blank list.
      bool anySnapshot = false;
      if (mo.history())
        for (const auto& group : mo.history()->groups) anySnapshot = anySnapshot || !group.snapshots.empty();
      // Also true before the first load, when neither the loading hint nor the empty text applies.
      const bool listed = !mo.historyLoading() && (!mo.historyLoaded() || anySnapshot);
      loading->setVisible(mo.historyLoading());
      rows_->setVisible(listed);
      restoring->setVisible(listed && mo.restoreLoading());
      // Falls back to the general reading text while the model has no message of its own, so the
      // hint never shows a spinner without words.
      const auto message = mo.restoreLoadingMessage().empty() ? std::string(account::texts::readingVersions)
                                                              : mo.restoreLoadingMessage();
      setLoadingText(restoring, qs(message));
      empty->setVisible(!mo.historyLoading() && mo.historyLoaded() && !anySnapshot);
      // The busy flag is part of the comparison because the restore links get their enabled state
      // only when they are built.
      const auto shown = std::make_pair(mo.history(), mo.busy());
      if (shown != shown_) {
        shown_ = shown;
        rebuild();
      }
    });
  }

 private:
  void rebuild() {
    rows_->clearRows();
    if (!model().history()) return;
    const auto& groups = model().history()->groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const auto& group = groups[g];
      // A skipped group still uses up its index. If group 0 is empty, the first visible row is
      // "account.history.row.1.0".
      if (group.snapshots.empty()) continue;
      rows_->addRow(kit::paragraph(qs(group.name) + QStringLiteral(" · ") + qs(group.platformText), "body",
                                   FontWeight::semibold));
      for (std::size_t s = 0; s < group.snapshots.size(); ++s) {
        const auto& snapshot = group.snapshots[s];
        const auto position = std::to_string(g) + "." + std::to_string(s);
        auto* widget = new QWidget;
        auto* layout = row(space("s3"));
        widget->setLayout(layout);
        kit::identify(widget, "account.history.row." + position);
        auto* day = kit::paragraph(qs(snapshot.dayText), "body");
        day->setFixedWidth(120);
        layout->addWidget(day);
        layout->addWidget(
            kit::paragraph(QString::number(snapshot.recordCount) + qs(account::texts::countSuffix), "body"));
        layout->addStretch();
        auto* restore = makeLink(QString::fromUtf8(texts::restoreThisDay), "account.history.restore." + position);
        restore->setEnabled(!model().busy());
        // Group and snapshot are copied into the handler, so a click does not depend on the model
        // still holding the same history.
        connect(restore, &QAbstractButton::clicked, this,
                [this, group, snapshot] { model().restoreFromHistory(group, snapshot); });
        layout->addWidget(restore);
        rows_->addRow(widget);
      }
    }
  }

  RowsBox* rows_ = nullptr;
  // Busy starts as true, so the first refresh with an idle model counts as a change.
  std::pair<std::optional<account::AccountHistory>, bool> shown_{std::nullopt, true};
};

}  // namespace

AccountPageWidget* makeHistoryPage(AccountModel& model) { return new HistoryPage(model); }

}  // namespace quorvel_app::account_views
