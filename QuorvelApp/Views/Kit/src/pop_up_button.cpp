/*
 * Paints a combo box in the theme's style, while QComboBox keeps handling the choice and the
 * popup. sizeHint and paintEvent use the same padding, chevron edge and gap, so the widest item
 * fits at the hinted width. The theme callback builds one palette and gives it to both the button
 * and its popup list.
 */
#include "quorvel_app/kit/pop_up_button.hpp"

#include <algorithm>

#include <QAbstractItemView>
#include <QPainter>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/symbols.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kBorderWidth = 1;

int padding() { return static_cast<int>(Theme::shared().space("s3")); }
int chevronEdge() { return static_cast<int>(Theme::shared().space("s4")); }

}  // namespace

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {
  setFont(Theme::shared().font("body"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  detail::trackHover(this);
  detail::followTheme(this, [this] {
    const auto& theme = Theme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.color(ColorName::surface));
    palette.setColor(QPalette::Base, theme.color(ColorName::surface));
    palette.setColor(QPalette::Button, theme.color(ColorName::surface));
    palette.setColor(QPalette::Text, theme.color(ColorName::text));
    palette.setColor(QPalette::WindowText, theme.color(ColorName::text));
    palette.setColor(QPalette::ButtonText, theme.color(ColorName::text));
    palette.setColor(QPalette::Highlight, theme.color(ColorName::accentSolid));
    palette.setColor(QPalette::HighlightedText, theme.color(ColorName::textOnAccent));
    setPalette(palette);
    // The popup list is a separate widget, so it is given the palette and font directly.
    view()->setPalette(palette);
    view()->setFont(font());
  });
}

QSize PopUpButton::sizeHint() const {
  int widest = 0;
  // Measuring all items, not just the current one, keeps the width steady when the selection
  // changes.
  for (int index = 0; index < count(); ++index)
    widest = std::max(widest, detail::naturalTextSize(font(), itemText(index)).width());
  const int height = std::max(detail::naturalTextSize(font(), currentText()).height(),
                              static_cast<int>(Theme::shared().size("controlH")));
  // The width is padding, text, gap, chevron and padding. With a padding of 12, a gap of 8, a
  // chevron of 16 and a widest text of 100, it comes to 148.
  return {widest + 2 * padding() + chevronEdge() + static_cast<int>(Theme::shared().space("s2")), height};
}

// Layouts may not shrink the button below the hint, where item text would be cut.
QSize PopUpButton::minimumSizeHint() const { return sizeHint(); }

void PopUpButton::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Opacity applies to all that is painted after it, so a disabled button fades as a whole.
  painter.setOpacity(state.enabled ? 1.0 : detail::kDisabledOpacity);
  const QRectF bounds = rect();
  const double radius = theme.radius("sm");
  detail::fillRounded(painter, bounds, radius, theme.color(state.hovered ? ColorName::surface2 : ColorName::surface));
  detail::strokeRounded(painter, bounds, radius, theme.color(ColorName::borderStrong), kBorderWidth);
  const int edge = chevronEdge();
  const QRect chevron(width() - padding() - edge, (height() - edge) / 2, edge, edge);
  drawSymbol(painter, Symbol::chevronUpDown, chevron, theme.color(ColorName::text2));
  // The pen still has the border colour here, because drawSymbol restores the painter it was
  // given.
  painter.setPen(theme.color(ColorName::text));
  painter.setFont(font());
  // The text gets what the chevron leaves. At the 148 points of the sizeHint example, the chevron
  // starts at 120 and the text has 120 - 12 - 8 = 100.
  const QRect label(padding(), 0, chevron.left() - padding() - static_cast<int>(theme.space("s2")), height());
  painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(currentText(), Qt::ElideRight, label.width()));
  // The focus ring goes on last, over the border along the same edge.
  if (state.focused)
    detail::strokeRounded(painter, bounds, radius, theme.color(ColorName::focusRing), detail::kFocusRingWidth);
}

}  // namespace quorvel_app::kit
