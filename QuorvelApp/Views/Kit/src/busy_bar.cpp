#include "quorvel_app/kit/busy_bar.hpp"

#include <QPainter>
#include <QVariantAnimation>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

// One sweep lasts a few of the tokens' slow motions: slow enough to read as waiting, not as an alarm.
constexpr int kSweepsPerSlowMotion = 4;
// The sliding part is this share of the track.
constexpr double kSliderShare = 0.4;

}  // namespace

BusyBar::BusyBar(QWidget* parent) : QProgressBar(parent), sweep_(new QVariantAnimation(this)) {
  setRange(0, 0);
  setTextVisible(false);
  sweep_->setStartValue(0.0);  // there and back again
  sweep_->setKeyValueAt(0.5, 1.0);
  sweep_->setEndValue(0.0);
  sweep_->setDuration(static_cast<int>(Theme::shared().motion("slow") * 1000 * kSweepsPerSlowMotion));
  sweep_->setLoopCount(-1);
  connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    phase_ = value.toDouble();
    update();
  });
  detail::followTheme(this);
}

void BusyBar::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = rect();
  detail::fillCapsule(painter, track, theme.color(ColorName::surface3));
  const double slider = track.width() * kSliderShare;
  const double left = track.left() + phase_ * (track.width() - slider);
  detail::fillCapsule(painter, QRectF(left, track.top(), slider, track.height()), theme.color(ColorName::accentSolid));
}

void BusyBar::showEvent(QShowEvent* event) {
  QProgressBar::showEvent(event);
  sweep_->start();
}

void BusyBar::hideEvent(QHideEvent* event) {
  sweep_->stop();
  QProgressBar::hideEvent(event);
}

}  // namespace quorvel_app::kit
