/*
 * Shows one review row as a page of notice, edit fields and choices, and passes the user's
 * decisions to the model. The typed texts live in texts_, apart from row_, so a newer copy of the
 * row can be drawn without losing them. update() refills the existing widgets when the row has the
 * same parts as before and otherwise builds a new page, which is filled by the same fill(). Edits
 * reach the model only through save(), while a resolution choice goes there at once.
 */
#include "quorvel_app/review_views/review_detail.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/review/review_texts.hpp"

namespace quorvel_app::review_views {
namespace tx = review::texts;

std::vector<std::pair<std::string, std::string>> resolutionOptions(const review::ReviewRow& row) {
  std::vector<std::pair<std::string, std::string>> options{{"skip", std::string(tx::skip)}};
  // With a conflicting command the values are skip, overwrite, keep_both; without one there is
  // nothing to overwrite, and skip, keep_both remain.
  if (row.conflictWith) options.emplace_back("overwrite", std::string(tx::overwrite));
  options.emplace_back("keep_both", std::string(tx::keepBoth));
  return options;
}

namespace {

// One place per optional part, in fixed order: notice, fields, resolution, existing command. A
// blocked row with a reason and a command gives "DC--"; a conflict with all four parts gives
// "WCRE". D and W differ because the notice's tone is set when it is built and fill() does not
// change it. A new optional part in rebuild() needs its place here too, or update() would refill a
// page that lacks it.
std::string shapeOf(const review::ReviewRow& row) {
  std::string shape;
  shape += row.reason ? (row.status == "blocked" ? 'D' : 'W') : '-';
  shape += row.command ? 'C' : '-';
  shape += row.status == "conflict" ? 'R' : '-';
  shape += row.conflictWith ? 'E' : '-';
  return shape;
}

std::string existingLine(const nlohmann::json& command) {
  return review::textOf(command, "alias") + " · " + review::textOf(command, "title");
}

}  // namespace

ReviewDetail::ReviewDetail(std::shared_ptr<review::ReviewModel> model, const review::ReviewRow& row, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), row_(row) {
  kit::identify(this, "review.detail");
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The pane itself is no stop of Tab: its controls are, and scroll into view as Tab reaches them.
  setFocusPolicy(Qt::NoFocus);
  auto* content = new QWidget;
  layout_ = new QVBoxLayout(content);
  layout_->setContentsMargins(0, 0, 0, 0);
  setWidget(content);
  // load(): the fields start with the row's texts.
  texts_[0] = kit::qs(row_.alias());
  texts_[1] = kit::qs(row_.title());
  texts_[2] = kit::qs(row_.target());
  texts_[3] = kit::qs(row_.category());
  // Comes after the texts are set: the new edit fields take their content from texts_, and the
  // save button's state is worked out from it.
  rebuild();
}

// Replacing row_ also moves the baseline of isDirty(). If the user typed "b" over "a" and the new
// copy carries "b", the pane is no longer dirty and the save button turns off.
void ReviewDetail::update(const review::ReviewRow& row) {
  row_ = row;
  if (shapeOf(row_) == shape_)
    fill();
  else
    rebuild();
}

// Compared afresh instead of kept as a flag, so typing a change and then taking it back leaves the
// pane unchanged.
bool ReviewDetail::isDirty() const {
  return texts_[0] != kit::qs(row_.alias()) || texts_[1] != kit::qs(row_.title()) ||
         texts_[2] != kit::qs(row_.target()) || texts_[3] != kit::qs(row_.category());
}

// All four texts are sent, changed or not. row_ stays as it is, so the pane counts as dirty until
// update() brings a row with these texts.
void ReviewDetail::save() {
  model_->edit(texts_[0].toStdString(), texts_[1].toStdString(), texts_[2].toStdString(), texts_[3].toStdString());
}

std::vector<QWidget*> ReviewDetail::focusChain() const {
  std::vector<QWidget*> chain;
  if (!page_) return chain;
  // Searching page_ alone leaves out the scroll bars and a replaced page still waiting for
  // deletion. A disabled save button is included, since only the focus policy is tested.
  for (QWidget* widget : page_->findChildren<QWidget*>())
    if (widget->focusPolicy() != Qt::NoFocus) chain.push_back(widget);
  return chain;
}

void ReviewDetail::refreshSave() {
  if (save_) save_->setEnabled(isDirty());
}

// What the row shows into the parts the page has; the field texts are the user's.
void ReviewDetail::fill() {
  origin_->setText(kit::qs(row_.origin));
  // A part exists only if the row had its data when the page was built, and fill() runs only while
  // the shape matches. That is why the optionals are dereferenced here without a test of their
  // own.
  if (reason_) {
    reason_->titleLabel()->setText(kit::qs(*row_.reason));
    reason_->setAccessibleName(kit::qs(*row_.reason));
  }
  refreshSave();
  if (resolution_) resolution_->setSelection(kit::qs(row_.resolution));
  if (existing_) {
    existing_->setText(kit::qs(existingLine(*row_.conflictWith)));
    existingTarget_->setText(kit::qs(review::textOf(*row_.conflictWith, "target")));
  }
}

void ReviewDetail::rebuild() {
  shape_ = shapeOf(row_);
  QWidget* focused = QApplication::focusWidget();
  const bool hadFocus = focused && page_ && page_->isAncestorOf(focused);
  // The focused control is remembered by name because the widget itself is about to be replaced.
  // If the new page has no control of that name, focus is not moved here.
  const QString focusedName = hadFocus ? focused->objectName() : QString();
  const bool byKeyboard = hadFocus && kit::hasKeyboardFocus(focused);
  QWidget* old = page_;
  page_ = new QWidget;
  auto* column = new QVBoxLayout(page_);
  column->setSpacing(kit::space("s3"));
  const int pad = kit::space("s4");
  column->setContentsMargins(pad, pad, pad, pad);
  // These still point into the old page. Parts the new row lacks stay null, which fill() and
  // refreshSave() test for.
  reason_ = nullptr;
  save_ = nullptr;
  resolution_ = nullptr;
  existing_ = existingTarget_ = nullptr;

  origin_ = kit::label(QString(), "caption", kit::FontWeight::regular, kit::ColorName::text3);
  column->addWidget(origin_);
  if (row_.reason) {
    const auto tone = row_.status == "blocked" ? kit::Tone::danger : kit::Tone::warning;
    reason_ = new kit::InfoBar(tone, kit::qs(*row_.reason), QString());
    column->addWidget(reason_);
  }
  // A row without a command gets neither fields nor a save button; texts_ is kept, so they show
  // again if a later copy has one.
  if (row_.command) {
    struct Field {
      std::string_view label;
      std::string_view id;
    };
    const Field fields[] = {{tx::fieldAlias, "review.detail.alias"},
                            {tx::fieldTitle, "review.detail.title"},
                            {tx::fieldTarget, "review.detail.target"},
                            {tx::fieldCategory, "review.detail.category"}};
    for (int i = 0; i < 4; ++i) {
      auto* labelled = new QVBoxLayout;
      labelled->setSpacing(kit::space("s1"));
      labelled->addWidget(
          kit::label(kit::qs(fields[i].label), "caption", kit::FontWeight::medium, kit::ColorName::text2));
      QLineEdit* edit = new kit::TextField(QString());
      // Filled from texts_, not row_, so half-typed text survives a rebuild. textEdited fires for
      // the user's edits only, not for setText().
      edit->setText(texts_[i]);
      edit->setAccessibleDescription(kit::qs(fields[i].label));
      kit::identify(edit, fields[i].id);
      QObject::connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        texts_[i] = text;
        refreshSave();
      });
      labelled->addWidget(edit);
      column->addLayout(labelled);
    }
    save_ = new kit::SecondaryButton(kit::qs(tx::saveEdits), kit::size("controlH"));
    kit::identify(save_, "review.detail.save");
    QObject::connect(save_, &QPushButton::clicked, this, [this] { save(); });
    auto* row = new QHBoxLayout;
    row->addWidget(save_);
    row->addStretch();
    column->addLayout(row);
  }
  if (row_.status == "conflict") {
    std::vector<std::pair<std::string, QString>> options;
    for (const auto& [value, label] : resolutionOptions(row_)) options.emplace_back(value, kit::qs(label));
    // The handler holds the model and the key by value and does not use the pane, so the choice
    // goes to the row it was built for.
    const std::int64_t key = row_.key;
    resolution_ =
        kit::choiceBar("review.detail.resolution", options, row_.resolution,
                       [model = model_, key](const std::string& value) { model->setResolution({key}, value); });
    auto* row = new QHBoxLayout;
    row->addWidget(resolution_);
    row->addStretch();
    column->addLayout(row);
  }
  if (row_.conflictWith) {
    column->addWidget(new kit::Divider(Qt::Horizontal));
    column->addWidget(kit::label(kit::qs(tx::existingCommand), "body", kit::FontWeight::semibold));
    existing_ = kit::label(QString());
    column->addWidget(existing_);
    existingTarget_ = kit::label(QString(), "caption", kit::FontWeight::regular, kit::ColorName::text3);
    column->addWidget(existingTarget_);
  }
  column->addStretch();
  // Runs once the parts exist, since the labels above were made with empty text.
  fill();
  layout_->addWidget(page_);
  // Shown before the focus moves, because a hidden widget cannot take the keyboard at once.
  page_->show();
  // Before the old page goes: hiding the control with the keyboard would first hand it to the next one.
  if (QWidget* again = focusedName.isEmpty() ? nullptr : page_->findChild<QWidget*>(focusedName))
    kit::moveFocus(again, byKeyboard);
  if (old) {
    // Later: the button whose click led here is still inside its signal.
    old->hide();
    old->deleteLater();
  }
}

}  // namespace quorvel_app::review_views
