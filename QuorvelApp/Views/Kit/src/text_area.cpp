#include "quorvel_app/kit/text_area.hpp"

#include "control_state.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "text_box.hpp"

namespace quorvel_app::kit {

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
  const auto& theme = Theme::shared();
  setFrameShape(QFrame::NoFrame);
  setFont(theme.font("body"));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // The text and the scroll bar sit inside the box, clear of its outline; the viewport lets the box show through.
  const int ring = static_cast<int>(detail::kTextBoxFocusedOutline);
  setContentsMargins(ring, ring, ring, ring);
  const int s2 = static_cast<int>(theme.space("s2"));
  setViewportMargins(s2 - ring, 0, 0, 0);
  viewport()->setAutoFillBackground(false);
  detail::trackHover(this);
  detail::followTextColours(this, viewport());
}

// The scroll area paints its own frame on its paint event (the viewport paints the text): the box goes there.
bool TextArea::event(QEvent* event) {
  if (event->type() != QEvent::Paint) return QPlainTextEdit::event(event);
  detail::paintTextBox(*this);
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
