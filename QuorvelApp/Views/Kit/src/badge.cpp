/*
 * Paints two small fixed-size text labels: a filled capsule whose two colours come from a tone,
 * and an outlined key cap. Both take their size from paddedSize() over their own font and text,
 * and look colours up while painting, so a repaint is enough to show a new look.
 */
#include "quorvel_app/kit/badge.hpp"

#include <QPainter>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kOutlineWidth = 1;

// Text padded by s2 across and half of s1 down.
QSize paddedSize(const QFont& font, const QString& text) {
  const auto& theme = Theme::shared();
  // The text's own size comes first, then the padding: with s2 at 8 and s1 at 4, a text of 30 by
  // 12 gives 46 by 16.
  const QSize label = detail::naturalTextSize(font, text);
  return QSize(label.width() + static_cast<int>(2 * theme.space("s2")),
               label.height() + static_cast<int>(theme.space("s1")));
}

}  // namespace

Badge::Badge(const QString& text, Tone tone, QWidget* parent) : QWidget(parent), text_(text), tone_(tone) {
  setFont(Theme::shared().font("micro", FontWeight::semibold));
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  detail::followTheme(this);
}

void Badge::set(const QString& text, Tone tone) {
  text_ = text;
  tone_ = tone;
  setAccessibleName(text);
  // The size hint depends on the text, so the layout has to ask for it again; update() covers a
  // change of tone alone, which leaves the size as it was.
  updateGeometry();
  update();
}

QSize Badge::sizeHint() const { return paddedSize(font(), text_); }

void Badge::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::fillCapsule(painter, rect(), theme.color(background(tone_)));
  painter.setPen(theme.color(foreground(tone_)));
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setFont(Theme::shared().font("caption", FontWeight::medium));
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  detail::followTheme(this);
}

QSize KeyCap::sizeHint() const { return paddedSize(font(), text_); }

void KeyCap::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::strokeRounded(painter, rect(), theme.radius("sm"), theme.color(ColorName::borderStrong), kOutlineWidth);
  painter.setPen(theme.color(ColorName::text2));
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace quorvel_app::kit
