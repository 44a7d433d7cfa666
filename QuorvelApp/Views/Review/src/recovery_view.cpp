/*
 * Draws a model's backup candidates as rows to choose from and runs the confirmed restore of the
 * chosen one. The constructor builds the fixed frame once, then refresh() replaces the middle part
 * with a new widget each time the model signals a change. A row click changes nothing here
 * directly: it calls select() on the model, and the view follows the model's signal. The restore
 * button and the Return key both end in requestRestore(), which asks before it calls apply().
 */
#include "quorvel_app/review_views/recovery_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::review_views {
namespace tx = review::texts;

namespace {

// A backup's row: a click or Space chooses it; Return and Enter go on to the window, which restores the choice.
class BackupRow : public kit::ListRow {
 public:
  using kit::ListRow::ListRow;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      // Qt passes an ignored key event to the parent widget, so it climbs through the scroll area
      // to RecoveryView::keyPressEvent. Returning without ignore() would end it here, because a
      // key event starts out accepted.
      event->ignore();
      return;
    }
    kit::ListRow::keyPressEvent(event);
  }
};

}  // namespace

RecoveryView::RecoveryView(std::shared_ptr<review::RecoveryModel> model, std::function<void(std::int64_t)> onRestored,
                           std::function<void()> onLater, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), onRestored_(std::move(onRestored)), onLater_(std::move(onLater)) {
  setMinimumSize(560, 400);
  auto* root = new QVBoxLayout(this);
  const int pad = kit::space("s5");
  root->setContentsMargins(pad, pad, pad, pad);
  root->setSpacing(kit::space("s3"));
  root->addWidget(kit::label(kit::qs(tx::recoveryTitle), "section", kit::FontWeight::semibold));
  QLabel* intro = kit::label(kit::qs(tx::recoveryIntro), "body", kit::FontWeight::regular, kit::ColorName::text2);
  intro->setWordWrap(true);
  root->addWidget(intro);
  // Stretch 1 gives this layout the spare height between the intro and the buttons; refresh() puts
  // its current widget in here.
  body_ = new QVBoxLayout;
  body_->setSpacing(kit::space("s3"));
  root->addLayout(body_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* later = new kit::SecondaryButton(kit::qs(tx::later), kit::size("controlH"));
  kit::identify(later, "recovery.quit");
  QObject::connect(later, &QPushButton::clicked, this, [this] {
    if (onLater_) onLater_();
  });
  buttons->addWidget(later);
  apply_ = new kit::PrimaryButton(kit::qs(tx::restoreSelected));
  kit::identify(apply_, "recovery.apply");
  apply_->setDefault(true);
  QObject::connect(apply_, &QPushButton::clicked, this, [this] { requestRestore(); });
  buttons->addWidget(apply_);
  root->addLayout(buttons);

  // The handler ignores which field changed: any signal redraws the whole middle part and the
  // button state.
  connection_ = model_->changed.connect([this](review::RecoveryField) { refresh(); });
  refresh();
}

// The model is shared and may outlive the view; a handler left connected would call refresh() on a
// destroyed object.
RecoveryView::~RecoveryView() { model_->changed.disconnect(connection_); }

void RecoveryView::refresh() {
  // Deferred: the row whose click led here is still inside its signal.
  if (dynamic_) {
    // Deletion waits for the event loop, so the old content is hidden now; a hidden widget takes
    // no room in the layout beside its successor.
    dynamic_->hide();
    dynamic_->deleteLater();
  }
  dynamic_ = new QWidget(this);
  auto* layout = new QVBoxLayout(dynamic_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kit::space("s3"));
  // The error stands above the list, not in place of it, so another backup can still be chosen
  // after a failed restore.
  if (const auto& error = model_->error()) {
    QWidget* bar = new kit::InfoBar(kit::Tone::danger, kit::qs(tx::recoveryFailedTitle), kit::qs(*error));
    kit::identify(bar, "recovery.error");
    bar->setAccessibleDescription(kit::qs(*error));
    layout->addWidget(bar);
  }
  if (model_->candidates().empty()) {
    layout->addWidget(new kit::InfoBar(kit::Tone::warning, kit::qs(tx::noBackups), QString()));
    layout->addStretch();
  } else {
    auto* scroll = new QScrollArea(dynamic_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    kit::identify(scroll, "recovery.list");
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    int index = 0;
    for (const RecoveryCandidate& candidate : model_->candidates()) {
      // The choice is matched by path, not by position, so it stays on the same backup if the list
      // is reordered. The index below only numbers the identifiers, from 0.
      const bool selected = model_->selected() == candidate.path;
      const std::string text =
          Copy::backupLine(candidate.modified, candidate.commands, review::fileSizeText(candidate.size));
      auto* row = new BackupRow(rows);
      row->setCurrent(selected);
      row->setBottomDivider(true);
      row->setMinimumHeight(kit::size("rowH"));
      row->setFocusPolicy(Qt::StrongFocus);
      row->setCursor(Qt::PointingHandCursor);
      kit::identify(row, "recovery.list.row." + std::to_string(index++));
      row->setAccessibleName(kit::qs(text));
      row->setAccessibleDescription(selected ? QStringLiteral("1") : QStringLiteral("0"));
      auto* line = new QHBoxLayout(row);
      const int s2 = kit::space("s2");
      line->setContentsMargins(s2, s2, s2, s2);
      line->addWidget(kit::label(selected ? QStringLiteral("◉") : QStringLiteral("○"), "body", kit::FontWeight::regular,
                                 selected ? kit::ColorName::accent : kit::ColorName::text3));
      line->addWidget(kit::label(kit::qs(text)));
      line->addStretch();
      // The handler keeps its own copy, since candidate refers into the model's list, which may
      // have changed by the time of a click.
      const std::string path = candidate.path;
      QObject::connect(row, &kit::ListRow::activated, this, [this, path] { model_->select(path); });
      rowsLayout->addWidget(row);
    }
    rowsLayout->addStretch();
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
  }
  body_->addWidget(dynamic_, 1);
  apply_->setEnabled(model_->canRestore());
}

void RecoveryView::requestRestore() {
  // Checked here as well as in the button's enabled state, because this method is public and can
  // be called without the button.
  if (!model_->canRestore()) return;
  model_->setConfirming(true);
  const bool confirmed =
      kit::confirm(this, kit::qs(tx::recoveryConfirmTitle), kit::qs(tx::recoveryConfirmMessage),
                   kit::qs(tx::recoveryConfirmPrimary), kit::qs(review::texts::cancel), "recovery.confirm.primary");
  // Cleared for either answer, and before apply() starts, so the confirming state covers just the
  // time the question is open.
  model_->setConfirming(false);
  if (confirmed) model_->apply(onRestored_);
}

void RecoveryView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onLater_) onLater_();
    return;
  }
  // Outside a dialog a default button takes no keys of its own: Return and Enter press it here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // click() takes the same path as the mouse, through the clicked signal to requestRestore().
    // With nothing to restore, the key is still used up here and goes no further.
    if (apply_->isEnabled()) apply_->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quorvel_app::review_views
