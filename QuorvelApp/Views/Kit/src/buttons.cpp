/*
 * Draws the kit's push buttons by hand: filled or outlined ones, text links and symbol-only ones.
 * The three filled or outlined variants only pass colours and a height to TokenButton, which does
 * the sizing and painting; links and symbol buttons paint themselves. The constructors set up
 * hover tracking, the cursor and theme following, and the paint code then reads the control's
 * state and the theme's colours afresh. A change of the enabled state comes back through
 * changeEvent() to keep the cursor right.
 */
#include "quorvel_app/kit/buttons.hpp"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kPressedFillOpacity = 0.8;
constexpr double kBorderWidth = 1;

void followEnabled(QWidget* button) {
  // Sets the cursor from the state at the time of the call, so it runs once in the constructors
  // and again on an EnabledChange.
  button->setCursor(button->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void drawFocusRing(QPainter& painter, const QRectF& bounds, double radius) {
  detail::strokeFocusRing(painter, bounds, radius, Theme::shared().color(ColorName::focusRing));
}

}  // namespace

TokenButton::TokenButton(const QString& title, ColorName fill, ColorName hoverFill, ColorName foreground,
                         std::optional<ColorName> border, double minimumHeight, QWidget* parent)
    : QPushButton(parent),
      fill_(fill),
      hoverFill_(hoverFill),
      foreground_(foreground),
      border_(border),
      minimumHeight_(minimumHeight) {
  setText(title);
  setFont(Theme::shared().font("body", FontWeight::medium));
  // Tab reaches the button but a click does not focus it, so clicking leaves the focus with, say,
  // the field being typed in.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // the width follows the label
  detail::trackHover(this);
  followEnabled(this);
  detail::followTheme(this);
}

QSize TokenButton::sizeHint() const {
  const auto& theme = Theme::shared();
  const QSize label = detail::naturalTextSize(font(), text());
  const int padding = static_cast<int>(std::ceil(theme.space("s3")));
  // The minimum height wins unless the label is taller; no padding is added vertically. With s3 at
  // 12 and a minimum of 28, a label of 60 by 18 gives 84 by 28.
  const int height = std::max(label.height(), static_cast<int>(std::ceil(minimumHeight_)));
  return QSize(label.width() + 2 * padding, height);
}

void TokenButton::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  const double radius = theme.radius("sm");
  const double base = state.enabled ? 1.0 : detail::kDisabledOpacity;
  // A press goes back to the normal fill even under the mouse, and is shown by the lower opacity
  // below instead.
  const QColor fill = theme.color(state.hovered && !state.pressed ? hoverFill_ : fill_);
  painter.setOpacity(base * (state.pressed ? kPressedFillOpacity : 1.0));
  detail::fillRounded(painter, bounds, radius, fill);
  // Back to the base opacity, so that a press fades only the fill while outline and label keep
  // their strength.
  painter.setOpacity(base);
  // Without a border colour the outline takes the normal fill, not the hover fill, so it stays the
  // same while the inside changes under the mouse.
  detail::strokeRounded(painter, bounds, radius, border_ ? theme.color(*border_) : theme.color(fill_), kBorderWidth);
  painter.setPen(theme.color(foreground_));
  painter.setFont(font());
  painter.drawText(bounds, Qt::AlignCenter, text());
  // A filled button sets its ring apart from the fill with a line in its label's colour.
  if (state.focused) {
    detail::strokeFocusRing(painter, bounds, radius, theme.color(ColorName::focusRing),
                            border_ ? std::nullopt : std::optional<QColor>(theme.color(foreground_)));
  }
}

void TokenButton::changeEvent(QEvent* event) {
  // Qt also sends this when an ancestor is enabled or disabled, after isEnabled() has its new
  // value, so the cursor follows a whole form being switched off.
  if (event->type() == QEvent::EnabledChange) followEnabled(this);
  QPushButton::changeEvent(event);
}

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent)
    : TokenButton(title, ColorName::accentSolid, ColorName::accentHover, ColorName::textOnAccent, std::nullopt,
                  Theme::shared().size("controlH"), parent) {}

// Passing a border colour also means that the focus ring is drawn without the extra line the
// filled buttons get.
SecondaryButton::SecondaryButton(const QString& title, double height, QWidget* parent)
    : TokenButton(title, ColorName::surface, ColorName::surface2, ColorName::text, ColorName::borderStrong, height,
                  parent) {}

DangerButton::DangerButton(const QString& title, QWidget* parent)
    : TokenButton(title, ColorName::dangerSolid, ColorName::dangerHover, ColorName::textOnAccent, std::nullopt,
                  Theme::shared().size("controlH"), parent) {}

LinkButton::LinkButton(const QString& title, ColorName color, QWidget* parent) : QPushButton(parent), color_(color) {
  setText(title);
  setFont(Theme::shared().font("body"));
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  detail::trackHover(this);
  followEnabled(this);
  detail::followTheme(this);
}

void LinkButton::setColor(ColorName color) {
  color_ = color;
  update();
}

void LinkButton::setAppearance(std::optional<Appearance> appearance) {
  // An empty value returns the link to the theme's current look, which is looked up at paint time;
  // a set one keeps its text colour in that look whatever the windows use.
  appearance_ = appearance;
  update();
}

QSize LinkButton::sizeHint() const {
  const QSize label = detail::naturalTextSize(font(), text());
  return {label.width() + 2 * static_cast<int>(Theme::shared().space("s1")), label.height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Here a press fades the whole link, as it has no fill to fade.
  painter.setOpacity(state.enabled ? (state.pressed ? kPressedFillOpacity : 1.0) : detail::kDisabledOpacity);
  // The underline goes on a copy: changing the widget's own font while painting would set off
  // further font and layout updates.
  QFont shown = font();
  shown.setUnderline(state.hovered);
  painter.setFont(shown);
  const auto& theme = Theme::shared();
  painter.setPen(theme.color(color_, appearance_.value_or(theme.appearance())));
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (state.focused) drawFocusRing(painter, rect(), theme.radius("sm"));
}

void LinkButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) followEnabled(this);
  QPushButton::changeEvent(event);
}

SymbolButton::SymbolButton(Symbol symbol, const QString& description, QWidget* parent)
    : QPushButton(parent), symbol_(symbol) {
  // There is no text to show or read out, so the description serves as both tool tip and
  // accessible name.
  setToolTip(description);
  setAccessibleName(description);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  detail::trackHover(this);
  followEnabled(this);
  detail::followTheme(this);
}

QSize SymbolButton::sizeHint() const {
  const int edge = static_cast<int>(Theme::shared().size("controlH"));
  return {edge, edge};
}

void SymbolButton::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
  const double radius = theme.radius("sm");
  // Pressed is tested first because a pressed button is normally under the mouse too; at rest
  // nothing is filled and the parent shows through.
  if (state.pressed)
    detail::fillRounded(painter, rect(), radius, theme.color(ColorName::surface3));
  else if (state.hovered)
    detail::fillRounded(painter, rect(), radius, theme.color(ColorName::surface2));
  const double edge = theme.space("s4");
  // A square centred in the button: at 28 wide with s4 at 16, it starts 6 from the left. Being
  // square, it leaves drawSymbol() no spare width that would push the symbol to the leading edge.
  const QRectF symbol((width() - edge) / 2, (height() - edge) / 2, edge, edge);
  drawSymbol(painter, symbol_, symbol, theme.color(ColorName::text2));
  if (state.focused) drawFocusRing(painter, rect(), radius);
}

void SymbolButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) followEnabled(this);
  QPushButton::changeEvent(event);
}

}  // namespace quorvel_app::kit
