#include "quorvel_app/kit/buttons.hpp"

#include <algorithm>

#include <QPainter>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kPressedFillOpacity = 0.8;
constexpr double kBorderWidth = 1;

}  // namespace

TokenButton::TokenButton(const QString& title, ColorName fill, ColorName foreground, std::optional<ColorName> border,
                         double minimumHeight, QWidget* parent)
    : QAbstractButton(parent), fill_(fill), foreground_(foreground), border_(border), minimumHeight_(minimumHeight) {
  setText(title);
  setAccessibleName(title);
  setFont(Theme::shared().font("body", FontWeight::medium));
  setCursor(Qt::PointingHandCursor);
  detail::followTheme(this);
}

QSize TokenButton::sizeHint() const {
  const auto& theme = Theme::shared();
  const QSize label = detail::naturalTextSize(font(), text());
  const int padding = static_cast<int>(std::ceil(theme.space("s3")));
  const int height = std::max(label.height(), static_cast<int>(std::ceil(minimumHeight_)));
  return QSize(label.width() + 2 * padding, height);
}

void TokenButton::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  const double radius = theme.radius("sm");
  const QColor fill = theme.color(fill_);
  painter.setOpacity(isDown() ? kPressedFillOpacity : 1.0);
  detail::fillRounded(painter, bounds, radius, fill);
  painter.setOpacity(1.0);
  detail::strokeRounded(painter, bounds, radius, border_ ? theme.color(*border_) : fill, kBorderWidth);
  painter.setPen(theme.color(foreground_));
  painter.setFont(font());
  painter.drawText(bounds, Qt::AlignCenter, text());
}

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent)
    : TokenButton(title, ColorName::accentSolid, ColorName::textOnAccent, std::nullopt,
                  Theme::shared().size("controlH"), parent) {}

SecondaryButton::SecondaryButton(const QString& title, double height, QWidget* parent)
    : TokenButton(title, ColorName::surface, ColorName::text, ColorName::borderStrong, height, parent) {}

DangerButton::DangerButton(const QString& title, QWidget* parent)
    : TokenButton(title, ColorName::dangerSolid, ColorName::textOnAccent, std::nullopt,
                  Theme::shared().size("controlH"), parent) {}

}  // namespace quorvel_app::kit
