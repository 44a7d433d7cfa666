/*
 * Scrolls through equally high rows with only about as many widgets as fit in the view. relayout()
 * does the work: it sets the scroll range from the count, then binds pooled widgets to the rows in
 * sight and moves them into place. Resizing, scrolling, focus changes and setCount() all end
 * there. The current row is not kept here; the keys ask currentIndex for it and report a choice
 * through onChoose.
 */
#include "quorvel_app/review_views/virtual_row_list.hpp"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

#include "quorvel_app/kit/metrics.hpp"

namespace quorvel_app::review_views {

// The row height is held to at least 1 because the layout divides by it. The scroll bar is always
// shown, so the row width doesn't depend on the count.
VirtualRowList::VirtualRowList(int rowHeight, Make make, Bind bind, QWidget* parent)
    : QAbstractScrollArea(parent), rowHeight_(std::max(rowHeight, 1)), make_(std::move(make)), bind_(std::move(bind)) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  verticalScrollBar()->setSingleStep(rowHeight_);
  setFocusPolicy(Qt::StrongFocus);
  kit::trackKeyboardFocus(this);
}

int VirtualRowList::keyRow() const {
  if (count_ == 0) return -1;
  const int current = currentIndex ? currentIndex() : -1;
  return current >= 0 && current < count_ ? current : 0;
}

bool VirtualRowList::ringed() const { return hasFocus() && kit::hasKeyboardFocus(this); }

void VirtualRowList::keyPressEvent(QKeyEvent* event) {
  const int from = keyRow();
  // An empty list stops here, before the clamp below would get an upper bound of -1.
  if (from < 0 || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // With no current row listed, from is 0 only as a fallback, so Up and Down choose row 0 itself
  // instead of stepping past it.
  const bool listed = currentIndex && currentIndex() >= 0;
  // A page leaves one row of overlap: a 400 pixel view of 40 pixel rows moves by 9.
  const int page = std::max(1, viewport()->height() / rowHeight_ - 1);
  int to = from;
  switch (event->key()) {
    case Qt::Key_Up: to = listed ? from - 1 : 0; break;
    case Qt::Key_Down: to = listed ? from + 1 : 0; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count_ - 1; break;
    case Qt::Key_PageUp: to = from - page; break;
    case Qt::Key_PageDown: to = from + page; break;
    case Qt::Key_Space:
      if (onSpace) onSpace(from);
      return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  to = std::clamp(to, 0, count_ - 1);
  if ((to != from || !listed) && onChoose) onChoose(to);
  ensureVisible(to);
}

// The key row's ring comes and goes with the focus.
void VirtualRowList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  relayout();
}

void VirtualRowList::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  relayout();
}

void VirtualRowList::setCount(int count) {
  count_ = std::max(count, 0);
  relayout();
}

// Scrolls by the least that shows the whole row: at offset 0 with 40 pixel rows in a 300 pixel
// view, row 10 ends at 440, so the offset becomes 140.
void VirtualRowList::ensureVisible(int index) {
  if (index < 0 || index >= count_) return;
  const int top = index * rowHeight_;
  QScrollBar* bar = verticalScrollBar();
  if (top < bar->value())
    bar->setValue(top);
  else if (top + rowHeight_ > bar->value() + viewport()->height())
    bar->setValue(top + rowHeight_ - viewport()->height());
}

std::vector<QWidget*> VirtualRowList::visibleRows() const {
  std::vector<QWidget*> out;
  for (QWidget* row : pool_)
    if (row->isVisibleTo(viewport())) out.push_back(row);
  return out;
}

void VirtualRowList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

void VirtualRowList::scrollContentsBy(int, int) { relayout(); }

void VirtualRowList::relayout() {
  const int viewHeight = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(viewHeight);
  bar->setRange(0, std::max(0, count_ * rowHeight_ - viewHeight));
  // Read after setRange(), which can pull the value back when the list gets shorter.
  const int offset = bar->value();
  const int first = offset / rowHeight_;
  // The 2 extra rows cover a partly scrolled row at both ends: 40 pixel rows at offset 110 in a
  // 310 pixel view start at -30, so 7 + 2 rows reach 330 while 8 would stop at 290.
  const int shown = std::min(count_ - first, viewHeight / rowHeight_ + 2);
  while (static_cast<int>(pool_.size()) < shown) pool_.push_back(make_(viewport()));
  for (int i = 0; i < static_cast<int>(pool_.size()); ++i) {
    QWidget* row = pool_[i];
    if (i < shown) {
      bind_(row, first + i);
      row->setGeometry(0, (first + i) * rowHeight_ - offset, viewport()->width(), rowHeight_);
      row->show();
    } else {
      row->hide();
    }
  }
}

}  // namespace quorvel_app::review_views
