/*
 * Shows an import review: a filterable list on the left, the current row's detail on the right,
 * the summary with cancel and apply below. Controls write to the shared model, and the model's
 * changed signal calls changed(), which redraws the parts that depend on the field. listed_ ties
 * list and model together: for each list position it holds the index of a row in model_->rows(),
 * and the list's callbacks look rows up through it. Applying goes by requestApply(), which either
 * applies at once or raises a model flag that brings up the dialog in confirm().
 */
#include "quorvel_app/review_views/review_view.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/review_views/review_detail.hpp"
#include "quorvel_app/review_views/virtual_row_list.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "review_row_widget.hpp"

namespace quorvel_app::review_views {
namespace tx = review::texts;
using review::ReviewField;
using review::ReviewFilter;

namespace {

std::string_view filterTitle(ReviewFilter filter) {
  switch (filter) {
    case ReviewFilter::all: return tx::filterAll;
    case ReviewFilter::ready: return tx::filterReady;
    case ReviewFilter::conflict: return tx::filterConflict;
    case ReviewFilter::blocked: return tx::filterBlocked;
  }
  return tx::filterAll;
}

}  // namespace

// build() has to come first, as the refreshes write to the widgets it makes. refreshDetail() comes
// before chainTabs(), which puts the detail's own controls into the Tab order.
ReviewView::ReviewView(std::shared_ptr<review::ReviewModel> model, std::function<void(std::int64_t)> onApplied,
                       std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), onApplied_(std::move(onApplied)), onCancel_(std::move(onCancel)) {
  setMinimumSize(960, 620);
  build();
  connection_ = model_->changed.connect([this](ReviewField field) { changed(field); });
  refreshFilters();
  refreshList();
  refreshDetail();
  chainTabs();
  refreshBottom();
}

ReviewView::~ReviewView() {
  // The model is shared and can outlive the view, while the connection's callback holds a bare
  // this.
  model_->changed.disconnect(connection_);
  list_->setCount(0);  // the list may still redraw as the window goes (its focus leaving), with no rows of ours
}

void ReviewView::build() {
  auto* root = new QVBoxLayout(this);
  root->setSpacing(0);
  root->setContentsMargins(0, 0, 0, 0);
  const int s2 = kit::space("s2"), s3 = kit::space("s3");

  auto* header = new QHBoxLayout;
  header->setSpacing(s3);
  header->setContentsMargins(s3, s3, s3, s3);
  source_ = kit::label(QString(), "section", kit::FontWeight::semibold);
  kit::identify(source_, "review.source");
  header->addWidget(source_);
  header->addStretch();
  mode_ =
      kit::choiceBar("review.mode", {{"merge", kit::qs(tx::modeMerge)}, {"replace_all", kit::qs(tx::modeReplaceAll)}},
                     model_->mode(), [this](const std::string& mode) { model_->setMode(mode); });
  header->addWidget(mode_);
  root->addLayout(header);
  root->addWidget(new kit::Divider(Qt::Horizontal));

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  auto* listPane = new QVBoxLayout;
  listPane->setSpacing(0);
  auto* filterBar = new QHBoxLayout;
  filterBar->setSpacing(s2);
  filterBar->setContentsMargins(s3, s3, s3, s3);
  // The buttons are stored in the order of kReviewFilters; refreshFilters() pairs the two by
  // index.
  for (ReviewFilter filter : review::kReviewFilters) {
    auto* button = new kit::LinkButton(QString(), kit::ColorName::text2, this);
    kit::identify(button, "review.filter." + std::string(review::rawValue(filter)));
    QObject::connect(button, &QPushButton::clicked, this, [this, filter] { model_->setFilter(filter); });
    filters_.push_back(button);
    filterBar->addWidget(button);
  }
  filterBar->addStretch();
  search_ = new kit::TextField(kit::qs(tx::search));
  kit::identify(search_, "review.search");
  search_->setMaximumWidth(200);
  QObject::connect(search_, &QLineEdit::textChanged, this,
                   [this](const QString& text) { model_->setSearch(text.toStdString()); });
  filterBar->addWidget(search_);
  listPane->addLayout(filterBar);

  auto* batch = new QHBoxLayout;
  batch->setSpacing(s2);
  batch->setContentsMargins(s3, 0, s3, s2);
  const int controlH = kit::size("controlH");
  // Captures the locals by reference, which holds because it is called only inside build(). The
  // order of the calls is also the order in batch_, and so the Tab order.
  auto addButton = [&](std::string_view title, std::string_view id, std::function<void()> action) {
    QPushButton* button = new kit::SecondaryButton(kit::qs(title), controlH);
    kit::identify(button, id);
    QObject::connect(button, &QPushButton::clicked, this, std::move(action));
    batch->addWidget(button);
    batch_.push_back(button);
  };
  addButton(tx::selectAll, "review.selectAll", [this] { model_->toggleAllListed(); });
  batch->addStretch();
  batch->addWidget(kit::label(kit::qs(tx::batchLabel), "body", kit::FontWeight::regular, kit::ColorName::text3));
  addButton(tx::skip, "review.batch.skip", [this] { model_->setResolutionForChecked("skip"); });
  addButton(tx::overwrite, "review.batch.overwrite", [this] { model_->setResolutionForChecked("overwrite"); });
  addButton(tx::keepBoth, "review.batch.keepBoth", [this] { model_->setResolutionForChecked("keep_both"); });
  addButton(tx::removeFromList, "review.batch.remove", [this] { model_->removeChecked(); });
  listPane->addLayout(batch);
  listPane->addWidget(new kit::Divider(Qt::Horizontal));

  // The list makes its row widgets and fills them through these two callbacks. The index it passes
  // is a place in listed_, and at() throws if it lies past the end.
  list_ = new VirtualRowList(
      ReviewRowWidget::rowHeight(),
      [this](QWidget* parent) -> QWidget* {
        return new ReviewRowWidget([this](std::int64_t key, bool on) { model_->setChecked({key}, on); },
                                   [this](std::int64_t key) {
                                     list_->setFocus(Qt::MouseFocusReason);  // its keys go on from the click
                                     model_->setCurrent(key);
                                   },
                                   parent);
      },
      [this](QWidget* row, int index) {
        const review::ReviewRow& r = model_->rows().at(listed_.at(static_cast<std::size_t>(index)));
        // The cast holds because the callback above makes only ReviewRowWidgets. With no current
        // row listed, keyRow() is 0, so the ring may sit on the first row while none is drawn as
        // current.
        static_cast<ReviewRowWidget*>(row)->bind(r, model_->current() == r.key,
                                                 list_->ringed() && index == list_->keyRow());
      },
      this);
  kit::identify(list_, "review.list");
  list_->currentIndex = [this] { return currentIndex(); };
  list_->onChoose = [this](int index) {
    model_->setCurrent(model_->rows().at(listed_.at(static_cast<std::size_t>(index))).key);
  };
  list_->onSpace = [this](int index) {
    const review::ReviewRow& row = model_->rows().at(listed_.at(static_cast<std::size_t>(index)));
    // Matches the checkbox, which bind() disables for a blocked row.
    if (row.status != "blocked") model_->setChecked({row.key}, !row.checked);
  };
  listPane->addWidget(list_, 1);
  empty_ = kit::label(kit::qs(tx::emptyFilter), "body", kit::FontWeight::regular, kit::ColorName::text3);
  empty_->setContentsMargins(kit::space("s6"), kit::space("s6"), kit::space("s6"), kit::space("s6"));
  empty_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  listPane->addWidget(empty_, 1);
  auto* listHost = new QWidget(this);
  listHost->setLayout(listPane);
  listHost->setMinimumWidth(520);
  middle->addWidget(listHost, 1);
  middle->addWidget(new kit::Divider(Qt::Vertical));

  detailHost_ = new QWidget(this);
  detailHost_->setFixedWidth(380);
  auto* detailLayout = new QVBoxLayout(detailHost_);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  pickRow_ = kit::label(kit::qs(tx::pickRow), "body", kit::FontWeight::regular, kit::ColorName::text3);
  pickRow_->setAlignment(Qt::AlignCenter);
  detailLayout->addWidget(pickRow_);
  middle->addWidget(detailHost_);
  root->addLayout(middle, 1);
  root->addWidget(new kit::Divider(Qt::Horizontal));

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(s3);
  bottom->setContentsMargins(s3, s3, s3, s3);
  error_ = kit::elidedLabel(QString(), 2, "body", kit::FontWeight::regular, kit::ColorName::dangerFg);
  bottom->addWidget(error_);
  summary_ = kit::label(QString(), "body", kit::FontWeight::regular, kit::ColorName::text2);
  kit::identify(summary_, "review.summary");
  bottom->addWidget(summary_);
  bottom->addStretch();
  blocked_ = kit::elidedLabel(QString(), 2, "body", kit::FontWeight::regular, kit::ColorName::warningFg);
  kit::identify(blocked_, "review.blockedReason");
  bottom->addWidget(blocked_);
  cancel_ = new kit::SecondaryButton(kit::qs(tx::cancel), controlH);
  kit::identify(cancel_, "review.cancel");
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
  });
  bottom->addWidget(cancel_);
  apply_ = new kit::PrimaryButton(QString());
  kit::identify(apply_, "review.apply");
  QObject::connect(apply_, &QPushButton::clicked, this, [this] { requestApply(); });
  bottom->addWidget(apply_);
  root->addLayout(bottom);
}

// The bottom bar is refreshed after whichever field changed, including those the switch passes
// over.
void ReviewView::changed(ReviewField field) {
  switch (field) {
    case ReviewField::rows:
    case ReviewField::filter:
    case ReviewField::search:
      refreshFilters();
      refreshList();
      refreshDetail();
      chainTabs();
      break;
    // refreshList() also rebinds the visible rows, which is what moves the highlight. The scroll
    // comes last, as it needs the position from the rebuilt listed_.
    case ReviewField::current:
      refreshList();
      refreshDetail();
      chainTabs();
      list_->ensureVisible(currentIndex());
      break;
    // confirm() lowers the flag itself, and the test keeps that second change from asking again.
    case ReviewField::confirmApply:
      if (model_->confirmApply()) confirm();
      break;
    default: break;
  }
  refreshBottom();
}

void ReviewView::refreshFilters() {
  source_->setText(kit::qs(Copy::sourceLabel(model_->source())));
  mode_->setVisible(model_->source() == "import_file");
  mode_->setSelection(kit::qs(model_->mode()));
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    const ReviewFilter filter = review::kReviewFilters[i];
    const bool selected = model_->filter() == filter;
    filters_[i]->setText(kit::qs(std::string(filterTitle(filter)) + " " + std::to_string(model_->count(filter))));
    filters_[i]->setFont(kit::font("body", selected ? kit::FontWeight::semibold : kit::FontWeight::regular));
    filters_[i]->setColor(selected ? kit::ColorName::accent : kit::ColorName::text2);
  }
  // setText() moves the cursor to the end and clears the undo history, so it runs only when the
  // model's text differs. While the user types "ab" the model already holds "ab", and the field is
  // left alone.
  if (search_->text().toStdString() != model_->search()) search_->setText(kit::qs(model_->search()));
}

void ReviewView::refreshList() {
  // Turns the model's row pointers into indexes by their distance from the first row, which needs
  // listed() to point into the rows() array itself. With rows 0, 2 and 5 listed, listed_ is {0, 2,
  // 5} and list position 1 means model row 2.
  listed_.clear();
  const review::ReviewRow* first = model_->rows().data();
  for (const review::ReviewRow* row : model_->listed()) listed_.push_back(static_cast<std::size_t>(row - first));
  list_->setVisible(!listed_.empty());
  empty_->setVisible(listed_.empty());
  // Lays out and binds at once, so listed_ must be complete by now. An unchanged count still
  // redraws the visible rows.
  list_->setCount(static_cast<int>(listed_.size()));
}

void ReviewView::refreshDetail() {
  const std::optional<std::int64_t> current = model_->current();
  const review::ReviewRow* row = current ? model_->row(*current) : nullptr;
  // Clearing detail_ at once matters because the widget lives on until the event loop deletes it;
  // chainTabs() and later refreshes must no longer reach it.
  auto discard = [this] {
    if (!detail_) return;
    detail_->hide();
    detail_->deleteLater();  // it may be inside one of its own signals
    detail_ = nullptr;
  };
  if (!row) {
    discard();
    pickRow_->show();
    return;
  }
  pickRow_->hide();
  // Same row: the widget is kept and handed the new values instead of being replaced on each model
  // change.
  if (detail_ && detail_->key() == row->key) {
    detail_->update(*row);
    return;
  }
  discard();  // another row: a fresh detail, unsaved field texts are dropped
  detail_ = new ReviewDetail(model_, *row, detailHost_);
  detailHost_->layout()->addWidget(detail_);
}

// Tab in reading order, whatever order the controls joined the window in (a detail is built later).
void ReviewView::chainTabs() {
  // Rebuilt whenever the detail may have been replaced, since the controls of a new one would
  // otherwise come after the apply button.
  std::vector<QWidget*> chain;
  for (int i = 0; i < mode_->count(); ++i) chain.push_back(mode_->segment(i));
  chain.insert(chain.end(), filters_.begin(), filters_.end());
  chain.push_back(search_);
  chain.insert(chain.end(), batch_.begin(), batch_.end());
  chain.push_back(list_);
  if (detail_)
    for (QWidget* widget : detail_->focusChain()) chain.push_back(widget);
  chain.push_back(cancel_);
  chain.push_back(apply_);
  // Each call places the second widget right after the first, so the pairs go front to back: for
  // A, B, C first A and B, then B and C.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Gives a position in the list, not in the model's rows: with listed_ {0, 2, 5} and row 5 current
// it is 2. A current row that the filter or search leaves out gives -1, which ensureVisible()
// ignores and keyRow() turns into row 0.
int ReviewView::currentIndex() const {
  const std::optional<std::int64_t> current = model_->current();
  if (!current) return -1;
  for (std::size_t i = 0; i < listed_.size(); ++i)
    if (model_->rows().at(listed_[i]).key == *current) return static_cast<int>(i);
  return -1;
}

void ReviewView::refreshBottom() {
  const auto& error = model_->error();
  error_->setVisible(error.has_value());
  error_->setText(error ? kit::qs(*error) : QString());
  const auto& s = model_->summary();
  summary_->setText(kit::qs(Copy::reviewSummary(s.add, s.overwrite, s.keepBoth, s.skip)));
  summary_->setAccessibleDescription(kit::qs(s.description()));
  const bool showBlocked = !model_->canApply() && model_->blockedReason().has_value();
  blocked_->setVisible(showBlocked);
  blocked_->setText(showBlocked ? kit::qs(*model_->blockedReason()) : QString());
  apply_->setText(kit::qs(tx::applyTitle(s.written())));
  apply_->setEnabled(model_->canApply() && !model_->busy());
}

// Asks first when 1 or more rows are set to overwrite, or in replace_all mode even with none. A
// merge with 0 overwrites applies straight away. Raising the flag comes back through changed(),
// which calls confirm().
void ReviewView::requestApply() {
  if (model_->summary().overwrite > 0 || model_->mode() == "replace_all") {
    model_->setConfirmApply(true);
    return;
  }
  model_->apply(onApplied_);
}

// kit::confirm() returns only with the answer, and the model may report changes while it waits;
// confirming_ keeps a further confirmApply change from stacking a second dialog.
void ReviewView::confirm() {
  if (confirming_) return;
  confirming_ = true;
  const bool confirmed =
      kit::confirm(this, kit::qs(tx::confirmTitle),
                   kit::qs(model_->mode() == "replace_all" ? tx::confirmReplaceAll : tx::confirmOverwrite),
                   kit::qs(tx::applyTitle(model_->summary().written())), kit::qs(tx::cancel), "review.confirm.primary");
  confirming_ = false;
  // Lowered before apply(), so the flag is already down when applying reports its own changes.
  model_->setConfirmApply(false);  // the dialog was dismissed either way
  if (confirmed) model_->apply(onApplied_);
}

// Escape gets here from a focused child that leaves the key alone, as Qt passes unaccepted key
// events on to the parent; the list does so through its default branch.
void ReviewView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (onCancel_) onCancel_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quorvel_app::review_views
