#include "command_list_view.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "command_list.hpp"
#include "focus_ring.hpp"
#include "quorvel_app/kit/metrics.hpp"

namespace quorvel_app::manager_views {

CommandListView::CommandListView(CommandListModel* model, QWidget* parent) : QListView(parent), rows_(model) {
  setModel(model);
  // The view changes no selection itself: what is selected follows the manager (the open command, the ticks).
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::StrongFocus);
  kit::trackKeyboardFocus(this);
}

std::int64_t CommandListView::idAt(const QModelIndex& index) const {
  return index.data(CommandListModel::IdRole).toLongLong();
}

QModelIndex CommandListView::rowOf(std::int64_t id) const {
  const auto& rows = rows_->rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == id) return rows_->index(static_cast<int>(i));
  return {};
}

bool CommandListView::ringShown() const { return kit::hasKeyboardFocus(this); }

void CommandListView::follow() {
  auto* selection = selectionModel();
  QModelIndex keyboard;
  if (rows_->selecting()) {
    keyboard = currentIndex();
    if (!keyboard.isValid() && rows_->current()) keyboard = rowOf(*rows_->current());
  } else if (rows_->current()) {
    keyboard = rowOf(*rows_->current());
  }
  if (keyboard != currentIndex()) {
    if (keyboard.isValid()) {
      selection->setCurrentIndex(keyboard, QItemSelectionModel::NoUpdate);
      scrollTo(keyboard);
    } else {
      selection->clearCurrentIndex();
    }
  }
  QItemSelection selected;
  if (!rows_->selecting()) {
    if (keyboard.isValid()) selected.select(keyboard, keyboard);
  } else {
    // Runs of ticked rows, one range each, so that ticking every row of a large library stays one range.
    const auto& rows = rows_->rows();
    int start = -1;
    for (int i = 0; i <= static_cast<int>(rows.size()); ++i) {
      const bool ticked = i < static_cast<int>(rows.size()) && rows_->isTicked(rows[static_cast<std::size_t>(i)].id);
      if (ticked && start < 0) start = i;
      if (!ticked && start >= 0) {
        selected.select(rows_->index(start), rows_->index(i - 1));
        start = -1;
      }
    }
  }
  if (selection->selection() != selected) selection->select(selected, QItemSelectionModel::ClearAndSelect);
  viewport()->update();
}

QModelIndex CommandListView::target(Qt::Key key) const {
  const int count = rows_->rowCount();
  if (count == 0) return {};
  const QModelIndex at = currentIndex();
  if (!at.isValid()) {
    const bool fromEnd = key == Qt::Key_Up || key == Qt::Key_End || key == Qt::Key_PageUp;
    return rows_->index(fromEnd ? count - 1 : 0);
  }
  // One page: the rows that fit the list's height, less one so that the last row seen stays in sight.
  const int rowHeight = std::max(1, sizeHintForRow(0));
  const int page = std::max(1, viewport()->height() / rowHeight - 1);
  int row = at.row();
  switch (key) {
    case Qt::Key_Up: row -= 1; break;
    case Qt::Key_Down: row += 1; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count - 1; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    default: return {};
  }
  return rows_->index(std::clamp(row, 0, count - 1));
}

void CommandListView::keyPressEvent(QKeyEvent* event) {
  const auto key = static_cast<Qt::Key>(event->key());
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!plain) {
    QListView::keyPressEvent(event);
    return;
  }
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      event->accept();
      const QModelIndex next = target(key);
      if (!next.isValid()) return;
      if (rows_->selecting()) {
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        scrollTo(next);
        viewport()->update();
      } else if (next != currentIndex() && onOpen) {
        onOpen(idAt(next));
      }
      follow();
      return;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      if (rows_->selecting()) {
        if (currentIndex().isValid() && onToggle) onToggle(idAt(currentIndex()));
      } else if (!currentIndex().isValid() && rows_->rowCount() > 0) {
        if (onOpen) onOpen(idAt(rows_->index(0)));
        follow();
      } else if (key != Qt::Key_Space && onEnter) {
        onEnter();
      }
      return;
    default: QListView::keyPressEvent(event);
  }
}

// Typing a letter jumps to no row: the open command changes only through the manager.
void CommandListView::keyboardSearch(const QString&) {}

void CommandListView::focusInEvent(QFocusEvent* event) {
  // The view would put its keyboard on the first row when it gets the focus without one; the keyboard's row is
  // the open command's (none while none is open), or in selection mode the row the keys last moved to.
  const QPersistentModelIndex before = currentIndex();
  QListView::focusInEvent(event);
  if (currentIndex() != before) {
    if (before.isValid())
      selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
    else
      selectionModel()->clearCurrentIndex();
  }
  follow();
}

void CommandListView::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

void CommandListView::paintEvent(QPaintEvent* event) {
  QListView::paintEvent(event);
  if (!ringShown()) return;
  QPainter painter(viewport());
  const QModelIndex at = currentIndex();
  const QRect row = at.isValid() ? visualRect(at) : QRect();
  paintFocusRing(painter, row.isValid() ? QRectF(row.adjusted(0, 0, 0, -1)) : QRectF(viewport()->rect()),
                 kit::radius("sm"));
}

}  // namespace quorvel_app::manager_views
