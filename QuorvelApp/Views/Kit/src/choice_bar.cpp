#include "quorvel_app/kit/choice_bar.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

// One flat segment: its look follows whether it is the bar's selection.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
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
    QPainter painter(this);
    painter.fillRect(rect(), theme.color(selected_ ? ColorName::accentSolid : ColorName::surface2));
    painter.setPen(theme.color(selected_ ? ColorName::textOnAccent : ColorName::text));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool selected_ = false;
};

}  // namespace

ChoiceBar::ChoiceBar(const QString& identifier, std::vector<Choice> options, const QString& selectedKey,
                     QWidget* parent)
    : QWidget(parent), identifier_(identifier), options_(std::move(options)), selection_(selectedKey) {
  setObjectName(identifier_);
  setAccessibleName(identifier_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const auto& option : options_) {
    auto* segment = new Segment(option.title, this);
    segment->setObjectName(identifier_ + "." + option.key);
    connect(segment, &QAbstractButton::clicked, this, [this, key = option.key] {
      if (key == selection_) return;
      selection_ = key;
      refresh();
      Q_EMIT selectionChanged(key);
    });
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

void ChoiceBar::refresh() {
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    static_cast<Segment*>(segments_[i])->setSelected(options_[i].key == selection_);
  }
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

}  // namespace quorvel_app::kit
