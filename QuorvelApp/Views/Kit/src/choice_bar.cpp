#include "quorvel_app/kit/choice_bar.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

// One flat, checkable segment of the bar's exclusive button group: Qt's own arrow keys move among the group's
// segments and check the one they reach, and stop at either end. Its look follows whether it is checked; at the
// bar's ends it takes the bar's rounded corners itself, so nothing clips its focus ring.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    detail::trackHover(this);
    detail::followTheme(this);
    showChecked();
  }

  // The font follows the check (semibold when chosen); called whenever the group's check moves.
  void showChecked() {
    setFont(Theme::shared().font("body", isChecked() ? FontWeight::semibold : FontWeight::regular));
    updateGeometry();
    update();
  }

  QSize sizeHint() const override {
    const auto& theme = Theme::shared();
    const QSize label = detail::naturalTextSize(font(), text());
    return QSize(label.width() + static_cast<int>(2 * theme.space("s3")),
                 std::max(label.height(), static_cast<int>(theme.size("controlH"))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& theme = Theme::shared();
    const detail::ControlState state = detail::stateOf(this);
    const bool chosen = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
    const ColorName idle = state.hovered || state.pressed ? ColorName::surface3 : ColorName::surface2;
    painter.fillPath(shape(), theme.color(chosen ? ColorName::accentSolid : idle));
    painter.setPen(theme.color(chosen ? ColorName::textOnAccent : ColorName::text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (state.focused) {
      // The chosen segment's fill is the ring's own colour in the light look: a line in its label's colour sets
      // the ring apart, as on a filled button.
      const std::optional<QColor> separator =
          chosen ? std::optional<QColor>(theme.color(ColorName::textOnAccent)) : std::nullopt;
      detail::strokeFocusRing(painter, rect(), theme.radius("sm"), theme.color(ColorName::focusRing), separator);
    }
  }

  // A bar lies on one line: ↑ and ↓ go to the segment before and after, as ← and → do. Qt's arrows check the
  // segment they reach only when the one they leave is checked: while nothing is chosen they choose too.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key() == Qt::Key_Up     ? Qt::Key_Left
                    : event->key() == Qt::Key_Down ? Qt::Key_Right
                                                   : event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return QAbstractButton::keyPressEvent(event);
    const bool noneChosen = !group()->checkedButton();
    QKeyEvent along(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat());
    QAbstractButton::keyPressEvent(&along);
    event->setAccepted(along.isAccepted());
    auto* reached = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (noneChosen && reached && reached != this && reached->group() == group()) reached->click();
  }

 private:
  // The segment's part of the bar's rounded rectangle.
  QPainterPath shape() const {
    const double radius = Theme::shared().radius("sm");
    const QWidget* bar = parentWidget();
    QPainterPath whole;
    whole.addRoundedRect(QRectF(bar->rect()).translated(-pos()), radius, radius);
    QPainterPath own;
    own.addRect(rect());
    return whole.intersected(own);
  }
};

Segment* segmentOf(QAbstractButton* button) { return static_cast<Segment*>(button); }

}  // namespace

ChoiceBar::ChoiceBar(const QString& identifier, std::vector<Choice> options, const QString& selectedKey,
                     QWidget* parent)
    : QWidget(parent),
      identifier_(identifier),
      options_(std::move(options)),
      selection_(selectedKey),
      group_(new QButtonGroup(this)) {
  setObjectName(identifier_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    auto* segment = new Segment(options_[i].title, this);
    segment->setObjectName(identifier_ + "." + options_[i].key);
    group_->addButton(segment, static_cast<int>(i));
    row->addWidget(segment);
    segments_.push_back(segment);
  }
  connect(group_, &QButtonGroup::idClicked, this,
          [this](int index) { choose(options_[static_cast<std::size_t>(index)].key); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
  detail::followTheme(this);
}

void ChoiceBar::setSelection(const QString& key) {
  selection_ = key;
  refresh();
  // A choice made from outside takes the keyboard along when the bar has it; Qt's arrows do so for their own.
  QWidget* focused = window()->focusWidget();
  QAbstractButton* checked = group_->checkedButton();
  if (checked && focused && focused != checked && isAncestorOf(focused)) detail::handFocusOn(focused, checked);
}

QAbstractButton* ChoiceBar::segment(int index) const {
  return index >= 0 && index < count() ? segments_[static_cast<std::size_t>(index)] : nullptr;
}

int ChoiceBar::count() const { return static_cast<int>(segments_.size()); }

void ChoiceBar::setTabStopWithoutSelection(bool tabStop) {
  if (tabStop == tabStopWithoutSelection_) return;
  tabStopWithoutSelection_ = tabStop;
  refresh();
}

void ChoiceBar::choose(const QString& key) {
  if (key == selection_) return;
  selection_ = key;
  refresh();
  Q_EMIT selectionChanged(key);
}

void ChoiceBar::refresh() {
  // An exclusive group keeps one segment checked; with no selection it lets go of every one for a moment.
  QAbstractButton* selected = nullptr;
  for (std::size_t i = 0; i < segments_.size(); ++i)
    if (options_[i].key == selection_) selected = segments_[i];
  if (selected) {
    selected->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
  // Qt makes the segment that takes the focus the group's one Tab stop; before that, and after a choice from
  // outside, the stop is the selection (the first segment while none is).
  QAbstractButton* tabStop = selected;
  if (!tabStop && tabStopWithoutSelection_ && !segments_.empty()) tabStop = segments_.front();
  for (auto* segment : segments_) {
    segment->setFocusPolicy(segment == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    segmentOf(segment)->showChecked();
  }
  setAccessibleDescription(selection_);
}

// Qt passes on an arrow that found no segment beyond the focused one: the bar stops there and tells its owner.
void ChoiceBar::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
    QWidget::keyPressEvent(event);
    return;
  }
  Q_EMIT steppedPast(key == Qt::Key_Left || key == Qt::Key_Up ? -1 : +1);
}

ChoiceRows::ChoiceRows(const QString& identifier, int perRow, QWidget* parent)
    : QWidget(parent), identifier_(identifier), perRow_(perRow) {
  setObjectName(identifier);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(static_cast<int>(Theme::shared().space("s1")));
}

void ChoiceRows::setOptions(const std::vector<std::pair<QString, QString>>& options) {
  if (options == options_) return;
  options_ = options;
  for (auto* row : rows_) {
    layout()->removeWidget(row);
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  const std::size_t perRow = perRow_ > 0 ? static_cast<std::size_t>(perRow_) : std::max<std::size_t>(options.size(), 1);
  for (std::size_t first = 0; first < options.size(); first += perRow) {
    std::vector<Choice> choices;
    for (std::size_t i = first; i < std::min(options.size(), first + perRow); ++i)
      choices.push_back({options[i].first, options[i].second});
    auto* row = new ChoiceBar(identifier_, std::move(choices), selection_, this);
    // The segments carry the identifier; the lines themselves must not repeat the bar's name.
    row->setObjectName(identifier_ + ".line" + QString::number(rows_.size()));
    QObject::connect(row, &ChoiceBar::selectionChanged, this, [this](const QString& key) { choose(key); });
    QObject::connect(row, &ChoiceBar::steppedPast, this,
                     [this, line = rows_.size()](int direction) { stepPast(line, direction); });
    static_cast<QVBoxLayout*>(layout())->addWidget(row, 0, Qt::AlignLeft);
    row->show();
    rows_.push_back(row);
  }
  setSelection(selection_);
}

void ChoiceRows::setSelection(const QString& key) {
  selection_ = key;
  const bool anySelected = std::any_of(options_.begin(), options_.end(), [&](const auto& o) { return o.first == key; });
  for (std::size_t line = 0; line < rows_.size(); ++line) {
    rows_[line]->setTabStopWithoutSelection(line == 0 && !anySelected);
    rows_[line]->setSelection(key);
  }
  // The keyboard goes along with the choice, also to another line.
  QWidget* focused = window()->focusWidget();
  auto* selected = anySelected ? findChild<QAbstractButton*>(identifier_ + "." + key) : nullptr;
  if (focused && selected && focused != selected && isAncestorOf(focused)) detail::handFocusOn(focused, selected);
  setAccessibleDescription(key);
}

void ChoiceRows::choose(const QString& key) {
  if (key == selection_) return;
  setSelection(key);
  if (onChoose) onChoose(key);
}

// An arrow key past the end of a line chooses the nearest option of the line beyond.
void ChoiceRows::stepPast(std::size_t line, int direction) {
  if (direction < 0 ? line == 0 : line + 1 >= rows_.size()) return;
  const std::size_t next = direction < 0 ? line - 1 : line + 1;
  std::size_t option = 0;
  for (std::size_t before = 0; before < next; ++before) option += static_cast<std::size_t>(rows_[before]->count());
  if (direction < 0) option += static_cast<std::size_t>(rows_[next]->count() - 1);
  choose(options_[option].first);
}

ChoiceBar* choiceBar(std::string_view identifier, const std::vector<std::pair<std::string, QString>>& options,
                     const std::string& selected, std::function<void(const std::string&)> choose, QWidget* parent) {
  std::vector<Choice> choices;
  for (const auto& [key, title] : options) choices.push_back({QString::fromStdString(key), title});
  auto* bar = new ChoiceBar(qs(identifier), std::move(choices), QString::fromStdString(selected), parent);
  if (choose) {
    QObject::connect(bar, &ChoiceBar::selectionChanged, bar,
                     [choose = std::move(choose)](const QString& key) { choose(key.toStdString()); });
  }
  return bar;
}

}  // namespace quorvel_app::kit
