/*
 * Draws a check box and a switch on top of QAbstractButton, which keeps the checked state and
 * handles clicks and keys. setUp() gives both the same behaviour, and their paint methods read the
 * state and theme afresh each time. In each class sizeHint() and paintEvent() use the same edges
 * and gaps, so a change to one has to be made in the other or the label no longer fits.
 */
#include "quorvel_app/kit/toggles.hpp"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kOutlineWidth = 1;
constexpr double kTickWidth = 2;

// The box is as tall as space s4; the track is s5 tall and about twice as wide; the knob sits s1 / 2 inside it.
int boxEdge() { return static_cast<int>(Theme::shared().space("s4")); }
int trackHeight() { return static_cast<int>(Theme::shared().space("s5")); }
// With s5 at 20 and s1 at 4 the track would be 2 * 20 - 4 = 36 wide.
int trackWidth() { return 2 * trackHeight() - static_cast<int>(Theme::shared().space("s1")); }

void setUp(QAbstractButton* button, const QString& label) {
  button->setCheckable(true);
  button->setText(label);
  button->setFont(Theme::shared().font("body"));
  button->setCursor(Qt::PointingHandCursor);
  // The Tab key gives focus but a click does not, so the ring stays away from mouse use.
  button->setFocusPolicy(Qt::TabFocus);
  // Fixed both ways, so a layout gives the control exactly its sizeHint().
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  detail::trackHover(button);
  detail::followTheme(button);
}

// Focus wins over hover, and hover over the idle colour, so the ring's colour is not lost under
// the mouse.
QColor outlineFor(const detail::ControlState& state, ColorName idle) {
  const auto& theme = Theme::shared();
  if (state.focused) return theme.color(ColorName::focusRing);
  if (state.hovered) return theme.color(ColorName::accent);
  return theme.color(idle);
}

}  // namespace

CheckBox::CheckBox(const QString& label, QWidget* parent) : QAbstractButton(parent) { setUp(this, label); }

QSize CheckBox::sizeHint() const {
  const int edge = boxEdge();
  // Without a label the gap goes too, leaving just the box.
  if (text().isEmpty()) return {edge, edge};
  const QSize label = detail::naturalTextSize(font(), text());
  return {edge + static_cast<int>(Theme::shared().space("s2")) + label.width(), std::max(edge, label.height())};
}

void CheckBox::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The opacity holds for the whole painter, so the label of a disabled control fades with its
  // box.
  painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
  const int edge = boxEdge();
  // Centred on the height, for a label taller than the box: height 20 and edge 16 put the top at
  // 2.
  const QRectF box(0, (height() - edge) / 2.0, edge, edge);
  const double radius = theme.radius("sm") / 2;
  if (state.checked) {
    detail::fillRounded(painter, box, radius,
                        theme.color(state.hovered ? ColorName::accentHover : ColorName::accentSolid));
    QPainterPath tick;
    // The tick's points are fractions of the edge, so it grows with the box. An edge of 16 puts
    // them at (4, 8.32), (6.88, 11.2) and (12.16, 5.12) from the box's corner.
    tick.moveTo(box.left() + edge * 0.25, box.top() + edge * 0.52);
    tick.lineTo(box.left() + edge * 0.43, box.top() + edge * 0.70);
    tick.lineTo(box.left() + edge * 0.76, box.top() + edge * 0.32);
    QPen pen(theme.color(ColorName::textOnAccent), kTickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    // The checked box has no outline to recolour, so focus needs a ring of its own, with a second
    // colour to set it off from the accent fill.
    if (state.focused) {
      detail::strokeFocusRing(painter, box, radius, theme.color(ColorName::focusRing),
                              theme.color(ColorName::textOnAccent));
    }
  } else {
    detail::fillRounded(painter, box, radius, theme.color(state.pressed ? ColorName::surface2 : ColorName::surface));
    // Here the outline itself shows the focus, by colour and by its width of 2 instead of 1.
    detail::strokeRounded(painter, box, radius, outlineFor(state, ColorName::borderStrong),
                          state.focused ? kTickWidth : kOutlineWidth);
  }
  if (text().isEmpty()) return;
  painter.setPen(theme.color(ColorName::text));
  painter.setFont(font());
  const int left = edge + static_cast<int>(theme.space("s2"));
  painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

Toggle::Toggle(const QString& label, QWidget* parent) : QAbstractButton(parent) { setUp(this, label); }

QSize Toggle::sizeHint() const {
  if (text().isEmpty()) return {trackWidth(), trackHeight()};
  const QSize label = detail::naturalTextSize(font(), text());
  return {label.width() + static_cast<int>(Theme::shared().space("s3")) + trackWidth(),
          std::max(trackHeight(), label.height())};
}

void Toggle::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
  // The track keeps to the right edge; width beyond the hint falls between it and the label.
  const QRectF track(width() - trackWidth(), (height() - trackHeight()) / 2.0, trackWidth(), trackHeight());
  if (state.checked) {
    detail::fillCapsule(painter, track, theme.color(state.hovered ? ColorName::accentHover : ColorName::accentSolid));
  } else {
    detail::fillCapsule(painter, track, theme.color(state.pressed ? ColorName::border : ColorName::surface3));
    // A pen paints half its width on either side of its path, so moving the path in by that half
    // keeps the outline within the track.
    const double inset = kOutlineWidth / 2;
    QPen pen(outlineFor(state, ColorName::borderStrong));
    pen.setWidthF(kOutlineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = track.adjusted(inset, inset, -inset, -inset);
    painter.drawRoundedRect(edge, edge.height() / 2, edge.height() / 2);
  }
  if (state.focused) {
    // On the checked track's accent fill the ring needs the separating line.
    detail::strokeFocusRing(painter, track, track.height() / 2, theme.color(ColorName::focusRing),
                            state.checked ? std::optional<QColor>(theme.color(ColorName::surface)) : std::nullopt);
  }
  // A track 36 by 20 with s1 at 4 gives a gap of 2 and a knob of 16, which starts at 2 when off
  // and at 36 - 2 - 16 = 18 when on. It is painted after the ring and so lies on top.
  const double gap = theme.space("s1") / 2;
  const double knob = track.height() - 2 * gap;
  const double knobLeft = state.checked ? track.right() - gap - knob : track.left() + gap;
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme.color(ColorName::surface));
  painter.drawEllipse(QRectF(knobLeft, track.top() + gap, knob, knob));
  if (text().isEmpty()) return;
  painter.setPen(theme.color(ColorName::text));
  painter.setFont(font());
  // The label's area ends s3 before the track, the same gap that sizeHint() adds.
  painter.drawText(QRectF(0, 0, track.left() - theme.space("s3"), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace quorvel_app::kit
