#include "quorvel_app/kit/choice_bar.hpp"

#include <algorithm>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

// One flat segment: its look follows whether it is the bar's selection. The arrow keys go to `step`, with -1 for
// the previous segment and +1 for the next; the bar decides which segment is its Tab stop.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& title, std::function<void(int)> step, QWidget* parent)
      : QAbstractButton(parent), step_(std::move(step)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    detail::trackHover(this);
    detail::followTheme(this);
  }

  void setSelected(bool selected) {
    selected_ = selected;
    setFont(Theme::shared().font("body", selected ? FontWeight::semibold : FontWeight::regular));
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
    QPainter painter(this);
    painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
    const ColorName idle = state.hovered || state.pressed ? ColorName::surface3 : ColorName::surface2;
    painter.fillRect(rect(), theme.color(selected_ ? ColorName::accentSolid : idle));
    painter.setPen(theme.color(selected_ ? ColorName::textOnAccent : ColorName::text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (state.focused) {
      painter.setRenderHint(QPainter::Antialiasing);
      // The selected segment's fill is the ring's own colour in the light look: a line in its label's colour sets
      // the ring apart, as on a filled button.
      const std::optional<QColor> separator =
          selected_ ? std::optional<QColor>(theme.color(ColorName::textOnAccent)) : std::nullopt;
      detail::strokeFocusRing(painter, rect(), theme.radius("sm"), theme.color(ColorName::focusRing), separator);
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up: step_(-1); break;
      case Qt::Key_Right:
      case Qt::Key_Down: step_(+1); break;
      default: QAbstractButton::keyPressEvent(event);
    }
  }

 private:
  std::function<void(int)> step_;
  bool selected_ = false;
};

}  // namespace

ChoiceBar::ChoiceBar(const QString& identifier, std::vector<Choice> options, const QString& selectedKey,
                     QWidget* parent)
    : QWidget(parent), identifier_(identifier), options_(std::move(options)), selection_(selectedKey) {
  setObjectName(identifier_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    const int index = static_cast<int>(i);
    auto* segment = new Segment(options_[i].title, [this, index](int direction) { step(index, direction); }, this);
    segment->setObjectName(identifier_ + "." + options_[i].key);
    connect(segment, &QAbstractButton::clicked, this, [this, key = options_[i].key] { choose(key); });
    row->addWidget(segment);
    segments_.push_back(segment);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
  detail::followTheme(this);
}

void ChoiceBar::setSelection(const QString& key) {
  selection_ = key;
  refresh();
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

void ChoiceBar::step(int from, int direction) {
  const int to = from + direction;
  if (to < 0 || to >= count()) {
    Q_EMIT steppedPast(direction);
    return;
  }
  choose(options_[static_cast<std::size_t>(to)].key);
}

void ChoiceBar::refresh() {
  QAbstractButton* selected = nullptr;
  QAbstractButton* focused = nullptr;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    const bool isSelected = options_[i].key == selection_;
    static_cast<Segment*>(segments_[i])->setSelected(isSelected);
    if (isSelected) selected = segments_[i];
    if (segments_[i] == window()->focusWidget()) focused = segments_[i];
  }
  QAbstractButton* tabStop = selected;
  if (!tabStop && tabStopWithoutSelection_ && !segments_.empty()) tabStop = segments_.front();
  for (auto* segment : segments_) segment->setFocusPolicy(segment == tabStop ? Qt::TabFocus : Qt::NoFocus);
  // The keyboard goes along with the choice.
  if (focused && selected && focused != selected) detail::handFocusOn(focused, selected);
  setAccessibleDescription(selection_);
  // The row is clipped to a rounded rectangle of radius sm.
  const double radius = Theme::shared().radius("sm");
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(sizeHint())), radius, radius);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void ChoiceBar::paintEvent(QPaintEvent*) {
  // Behind the segments, so the clipped corners stay smooth where the mask is coarse.
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::fillRounded(painter, rect(), theme.radius("sm"), theme.color(ColorName::surface2));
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
  auto* bar = new ChoiceBar(qs(identifier),
                            std::move(choices), QString::fromStdString(selected), parent);
  if (choose) {
    QObject::connect(bar, &ChoiceBar::selectionChanged, bar,
                     [choose = std::move(choose)](const QString& key) { choose(key.toStdString()); });
  }
  return bar;
}

}  // namespace quorvel_app::kit
