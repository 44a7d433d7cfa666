/*
 * Paints the title badge and lays it out to the left of the argument field. The badge measures its
 * text with the font and spacing from the style, and the bar sizes both children from that width,
 * so applyStyle() should come before showTitle(). A new style or badge text alone only repaints
 * the badge; showTitle() or a resize moves the children.
 */
#include "quorvel_app/launcher_views/argument_bar.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/launcher/launcher_texts.hpp"

namespace quorvel_app::launcher_views {

namespace {
constexpr int kCapsuleHeight = 24;
}  // namespace

AccentBadge::AccentBadge(QWidget* parent) : QWidget(parent) {}

void AccentBadge::applyStyle(const LauncherStyle& style) {
  style_ = style;
  setFont(style.microSemibold);
  update();
}

void AccentBadge::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  update();
}

int AccentBadge::preferredWidth() const {
  return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)) + 2 * style_.metrics.s2);
}

void AccentBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Radii of half the height turn the short ends into half circles, 12 for a badge 24 high.
  path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  p.fillPath(path, style_.accentBg);
  p.setFont(font());
  p.setPen(style_.accent);
  // Takes off the same side space that preferredWidth() adds; the floor of 0 covers a badge
  // narrower than its two margins.
  const int inner = std::max(0, width() - 2 * static_cast<int>(style_.metrics.s2));
  p.drawText(rect(), Qt::AlignCenter, QFontMetrics(font()).elidedText(text_, Qt::ElideRight, inner));
}

ArgumentBar::ArgumentBar(QWidget* parent) : QWidget(parent) {
  capsule_ = new AccentBadge(this);
  field_ = new SearchField(kit::qs(launcher::texts::argsPlaceholder), "launcher.args",
                           kit::qs(launcher::texts::argsLabel), this);
  hide();
}

void ArgumentBar::applyStyle(const LauncherStyle& style) {
  style_ = style;
  capsule_->applyStyle(style);
  field_->applyStyle(style);
}

void ArgumentBar::showTitle(const QString& title) {
  capsule_->setText(title);
  field_->setTextQuietly(QString());
  show();
  // The title can change without the bar changing size, so the layout is run by hand. The handler
  // never reads its event, which is why null works.
  resizeEvent(nullptr);
}

void ArgumentBar::resizeEvent(QResizeEvent*) {
  const int w = width();
  const int h = height();
  // The badge gets at most a third of the bar. With s2 at 8 and w at 600, a preferred width of 70
  // gives 78, while 250 is held to 200 and paintEvent() shortens the title.
  const int c = std::min(capsule_->preferredWidth() + static_cast<int>(style_.metrics.s2), w / 3);
  capsule_->setGeometry(0, (h - kCapsuleHeight) / 2, c, kCapsuleHeight);
  const int x = c + static_cast<int>(style_.metrics.s3);
  field_->setGeometry(x, 0, std::max(w - x, 0), h);
}

}  // namespace quorvel_app::launcher_views
