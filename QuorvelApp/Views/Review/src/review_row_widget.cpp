/*
 * Draws one entry of the review list and hands the user's ticks and clicks back through two
 * callbacks, naming the entry by its key. The constructor builds the child widgets and connections
 * once, with empty texts; bind() then fills them, and runs again whenever the list lays out its
 * rows, so key_ says which entry the widget stands for at the moment. bind() raises binding_ while
 * it works, which keeps its own checkbox changes from coming back as user ticks. The ring flag it
 * stores is read by paintEvent().
 */
#include "review_row_widget.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "quorvel_app/kit/badge.hpp"
#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/toggles.hpp"
#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/shell/copy.hpp"

namespace quorvel_app::review_views {
namespace tx = review::texts;
using kit::ColorName;
using kit::FontWeight;
using kit::Tone;
namespace {

struct StatusLook {
  std::string_view text;
  Tone tone;
};

// Any status outside the three named ones reads as blocked, so an unknown value gets the danger
// badge rather than passing for ready.
StatusLook statusLook(const std::string& status) {
  if (status == "ready") return {tx::statusReady, Tone::success};
  if (status == "conflict") return {tx::statusConflict, Tone::warning};
  if (status == "warning") return {tx::statusWarning, Tone::warning};
  return {tx::statusBlocked, Tone::danger};
}

std::string_view resolutionText(const std::string& resolution) {
  if (resolution == "add") return tx::add;
  if (resolution == "overwrite") return tx::overwrite;
  if (resolution == "keep_both") return tx::keepBoth;
  return tx::skip;
}

}  // namespace

// Adds up the top and bottom margins set in the constructor, the 2 pixels between the text lines,
// both font heights and twice s1 on top. The list places its rows by this number before it has a
// row to measure, so a change to the margins, fonts or line spacing below has to be made here too.
int ReviewRowWidget::rowHeight() {
  return 2 * kit::space("s2") + QFontMetrics(kit::font("body", FontWeight::semibold)).height() + 2 +
         QFontMetrics(kit::font("caption")).height() + 2 * kit::space("s1");
}

ReviewRowWidget::ReviewRowWidget(std::function<void(std::int64_t, bool)> onChecked,
                                 std::function<void(std::int64_t)> onSelect, QWidget* parent)
    : kit::ListRow(parent), onChecked_(std::move(onChecked)), onSelect_(std::move(onSelect)) {
  setBottomDivider(true);  // each row is followed by a divider
  auto* row = new QHBoxLayout(this);
  row->setSpacing(kit::space("s3"));
  row->setContentsMargins(kit::space("s3"), kit::space("s2"), kit::space("s3"), kit::space("s2"));
  check_ = new kit::CheckBox(QString(), this);
  check_->setFocusPolicy(Qt::NoFocus);  // Space on the list ticks the row
  // toggled fires for setChecked() as well as for a click, hence the binding_ test. key_ is read
  // when the signal comes, so a reused widget reports its present row.
  QObject::connect(check_, &QAbstractButton::toggled, this, [this](bool on) {
    if (!binding_ && onChecked_) onChecked_(key_, on);
  });
  row->addWidget(check_);

  button_ = new QWidget(this);
  button_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the whole row is the button
  auto* label = new QHBoxLayout(button_);
  label->setContentsMargins(0, 0, 0, 0);
  label->setSpacing(kit::space("s2"));
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(kit::space("s2"));
  alias_ = new kit::Badge(QString(), Tone::info);
  title_ = kit::elidedLabel(QString(), 1, "body", FontWeight::semibold);
  titleLine->addWidget(alias_);
  titleLine->addWidget(title_, 1);
  lines->addLayout(titleLine);
  subtitle_ = kit::elidedLabel(QString(), 1, "caption", FontWeight::regular, ColorName::text3, Qt::ElideMiddle);
  lines->addWidget(subtitle_);
  label->addLayout(lines, 1);
  status_ = new kit::Badge(QString(), Tone::success);
  label->addWidget(status_);
  resolution_ = kit::label(QString(), "caption", FontWeight::medium, ColorName::text2);
  label->addWidget(resolution_);
  row->addWidget(button_, 1);
  QObject::connect(this, &kit::ListRow::activated, this, [this] {
    if (onSelect_) onSelect_(key_);
  });
}

void ReviewRowWidget::bind(const review::ReviewRow& row, bool current, bool ringed) {
  binding_ = true;
  key_ = row.key;
  const std::string keyText = std::to_string(row.key);
  const std::string alias = row.alias();
  check_->setChecked(row.checked);
  check_->setEnabled(row.status != "blocked");
  check_->setAccessibleName(kit::qs(Copy::addTitle(alias)));
  kit::identify(check_, "review.row." + keyText + ".checked");

  alias_->setVisible(!alias.empty());
  alias_->set(kit::qs(alias), Tone::info);
  const std::string title = row.title().empty() ? row.origin : row.title();
  title_->setText(kit::qs(title));
  subtitle_->setText(kit::qs(row.reason.value_or(row.origin)));
  kit::setTextColor(subtitle_, row.status == "blocked" ? ColorName::dangerFg : ColorName::text3);
  const StatusLook look = statusLook(row.status);
  status_->set(kit::qs(look.text), look.tone);
  resolution_->setVisible(row.status == "conflict");
  resolution_->setText(kit::qs(resolutionText(row.resolution)));
  setAccessibleName(kit::qs(title));
  kit::identify(this, "review.list.row." + keyText);  // after the name: a run that finds rows by it keeps it
  setAccessibleDescription(kit::qs(row.status + "|" + row.resolution + "|" + alias));
  setCurrent(current);
  // Binding runs on every relayout, so this repaint is asked for only when the ring really
  // changes.
  if (ringed != ringed_) {
    ringed_ = ringed;
    update();
  }
  // Lowered only now, as setChecked() above sends its signal inside the call.
  binding_ = false;
}

void ReviewRowWidget::paintEvent(QPaintEvent* event) {
  kit::ListRow::paintEvent(event);
  if (!ringed_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kit::color(ColorName::focusRing), 2));
  painter.setBrush(Qt::NoBrush);
  const double radius = kit::radius("sm");
  // The 2 pixel pen is centred on its path, so the path sits 1 pixel inside the edge: the top
  // stroke then covers 0 to 2 and none of it is clipped.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
}

}  // namespace quorvel_app::review_views
