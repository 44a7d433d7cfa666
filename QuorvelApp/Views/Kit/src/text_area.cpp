#include "quorvel_app/kit/text_area.hpp"

#include <QPainter>

#include "control_state.hpp"
#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr double kFocusedOutline = 2;
constexpr double kOutline = 1;

}  // namespace

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
  const auto& theme = Theme::shared();
  setFrameShape(QFrame::NoFrame);
  setFont(theme.font("body"));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // The text and the scroll bar sit inside the box, clear of its outline; the viewport lets the box show through.
  const int ring = static_cast<int>(kFocusedOutline);
  setContentsMargins(ring, ring, ring, ring);
  const int s2 = static_cast<int>(theme.space("s2"));
  setViewportMargins(s2 - ring, 0, 0, 0);
  viewport()->setAutoFillBackground(false);
  detail::trackHover(this);
  detail::followTheme(this, [this] {
    const auto& current = Theme::shared();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, current.color(ColorName::text));
    palette.setColor(QPalette::Disabled, QPalette::Text, current.color(ColorName::text3));
    palette.setColor(QPalette::PlaceholderText, current.color(ColorName::text3));
    palette.setColor(QPalette::Highlight, current.color(ColorName::accentSolid));
    palette.setColor(QPalette::HighlightedText, current.color(ColorName::textOnAccent));
    setPalette(palette);
    viewport()->update();
  });
}

// The scroll area paints its own frame on its paint event (the viewport paints the text): the box goes there.
bool TextArea::event(QEvent* event) {
  if (event->type() != QEvent::Paint) return QPlainTextEdit::event(event);
  const auto& theme = Theme::shared();
  const detail::ControlState state = detail::stateOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = theme.radius("sm");
  detail::fillRounded(painter, rect(), radius, theme.color(state.enabled ? ColorName::surface2 : ColorName::surface3));
  if (hasFocus()) {  // as a one-line field: it shows where typing goes, however it got the focus
    detail::strokeRounded(painter, rect(), radius, theme.color(ColorName::focusRing), kFocusedOutline);
  } else {
    detail::strokeRounded(painter, rect(), radius, theme.color(state.hovered ? ColorName::accent : ColorName::border),
                          kOutline);
  }
  return true;
}

void TextArea::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  update();
}

void TextArea::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  update();
}

}  // namespace quorvel_app::kit
