/*
 * Feeds the command list and paints its rows. Rows and marks (selection mode, ticks, the open
 * command) arrive separately, and the marks are held by id, so they still fit after rows move. The
 * delegate reads both straight from the model instead of through item roles. It lays a row out
 * from both ends: tick box and alias badge from the left, category from the right, and the title
 * gets what remains. sizeHint() and paint() share their measures by convention only, so a change
 * to one needs the other.
 */
#include "command_list.hpp"

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/manager/command_kind.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {

// A rounded tone badge painted at `left`; answers its width.
int paintBadge(QPainter& painter, const QString& text, kit::Tone tone, int left, int centerY) {
  // The font, pen and brush set here stay on the painter, so the caller has to set its own again
  // afterwards.
  painter.setFont(kit::font("caption", kit::FontWeight::medium));
  const QFontMetrics metrics = painter.fontMetrics();
  // paint() repeats this padding to reserve room for the disabled badge; keep the two equal.
  const int padX = kit::space("s1") + 2;
  const int height = metrics.height() + 2;
  const int width = metrics.horizontalAdvance(text) + 2 * padX;
  QRect box(left, centerY - height / 2, width, height);
  QColor fill = kit::color(kit::textColorForTone(tone));
  fill.setAlphaF(0.14);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kit::radius("sm"), kit::radius("sm"));
  painter.setPen(kit::color(kit::textColorForTone(tone)));
  painter.drawText(box, Qt::AlignCenter, text);
  return width;
}

}  // namespace

QString typeLabel(const std::string& commandType) {
  auto kind = manager::commandKindFromRaw(commandType);
  if (!kind) return kit::qs(commandType);
  return kit::qs(manager::label(*kind));
}

void CommandListModel::setRows(manager::RowList rows) {
  // The same rows in the same order (a patch changed some in place) need only a repaint, which keeps the scroll
  // position and the list's layout.
  if (rows.positions() == rows_.positions()) {
    // The list is replaced even though the order is the same, because the commands in it may have
    // changed.
    rows_ = std::move(rows);
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  // A reset makes the view forget its current row; CommandListView::follow() can restore it from
  // the current mark.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void CommandListModel::setMarks(bool selecting, std::set<std::int64_t> selection, std::optional<std::int64_t> current) {
  selecting_ = selecting;
  selection_ = std::move(selection);
  current_ = current;
  // Any row may have gained or lost a mark, so the whole range is announced; an empty list has no
  // index to name.
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int CommandListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CommandListModel::data(const QModelIndex& index, int role) const {
  // row() does not check its index, so a stale one has to be stopped here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& command = row(index.row());
  switch (role) {
    case Qt::DisplayRole: return kit::qs(command.title.empty() ? command.alias : command.title);
    // Id and alias together: command 7 with alias "gs" reads "7|gs".
    case Qt::AccessibleTextRole: return QString::number(command.id) + "|" + kit::qs(command.alias);
    case IdRole: return QVariant::fromValue<qlonglong>(command.id);
    // Built from the position, not the id, so a command's identifier changes when the rows are
    // reordered.
    case IdentifierRole: return QString::fromUtf8(ids::listRowPrefix) + QString::number(index.row());
    default: return {};
  }
}

QSize CommandRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  const QFontMetrics body(kit::font("body", kit::FontWeight::semibold));
  const QFontMetrics caption(kit::font("caption"));
  // Has to cover what paint() uses. With a title line of 20, a caption of 16 and s2 at 8 this
  // gives 59; paint() takes off 17 for padding and separator, and the two lines with their gap
  // need 38 of the remaining 42.
  return QSize(0, body.height() + 2 + caption.height() + 2 * kit::space("s2") + 4 + 1);
}

void CommandRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast is unchecked, so the view must use a CommandListModel directly, with no proxy model
  // in between.
  const auto* model = static_cast<const CommandListModel*>(index.model());
  const auto& command = model->row(index.row());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QRect rect = option.rect;
  // The open row comes from the model's mark, not from the view's selection state. The fill stops
  // one pixel short to leave the separator free.
  if (model->isCurrent(command.id))
    painter->fillRect(rect.adjusted(0, 0, 0, -1), kit::color(kit::ColorName::rowSelected));
  painter->setPen(kit::color(kit::ColorName::border));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());

  const int padX = kit::space("s3");
  const int gap = kit::space("s3");
  QRect content = rect.adjusted(padX, kit::space("s2"), -padX, -kit::space("s2") - 1);
  int left = content.left();

  if (model->selecting()) {
    const int box = QFontMetrics(kit::font("body")).height();
    QRect tick(left, content.center().y() - box / 2, box, box);
    painter->setPen(QPen(kit::color(kit::ColorName::accent), 1.5));
    painter->setBrush(model->isTicked(command.id) ? kit::color(kit::ColorName::accent) : Qt::transparent);
    painter->drawRoundedRect(tick.adjusted(1, 1, -1, -1), kit::radius("sm") / 2, kit::radius("sm") / 2);
    if (model->isTicked(command.id)) {
      painter->setPen(QPen(kit::color(kit::ColorName::textOnAccent), 2));
      QPainterPath mark;
      // The tick is drawn in fractions of the box, so it scales with the font: in a box of 20 it
      // runs from (5, 10.4) through (8.6, 14) to (15.2, 6.4).
      mark.moveTo(tick.left() + box * 0.25, tick.top() + box * 0.52);
      mark.lineTo(tick.left() + box * 0.43, tick.top() + box * 0.70);
      mark.lineTo(tick.left() + box * 0.76, tick.top() + box * 0.32);
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(mark);
    }
    // Both text lines start from left, so the whole row moves over for the tick box.
    left += box + gap;
  }

  // The category at the trailing edge.
  int right = content.right();
  if (!command.category.empty()) {
    painter->setFont(kit::font("caption"));
    painter->setPen(kit::color(kit::ColorName::text2));
    const QFontMetrics metrics = painter->fontMetrics();
    const QString category = kit::qs(command.category);
    // The category takes at most a third of the row: in a content width of 300, one measuring 140
    // is cut to 100 with an ellipsis, while one of 40 gets 41.
    const int width = std::min(metrics.horizontalAdvance(category) + 1, content.width() / 3);
    QRect box(right - width, content.top(), width, content.height());
    painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(category, Qt::ElideRight, width));
    // From here on both lines end before the category.
    right -= width + gap;
  }

  painter->setFont(kit::font("body", kit::FontWeight::semibold));
  const QFontMetrics titleMetrics = painter->fontMetrics();
  const int firstLineY = content.top() + titleMetrics.height() / 2;
  int x = left;
  // The alias badge keeps its full width however narrow the row is; it is the title that shrinks,
  // down to nothing.
  x += paintBadge(*painter, kit::qs(command.alias), kit::Tone::info, x, firstLineY) + kit::space("s2");
  const QString title = kit::qs(command.title.empty() ? command.alias : command.title);
  int disabledWidth = 0;
  const QString disabledText = QString::fromUtf8(texts::disabledBadge);
  if (!command.enabled) {
    painter->setFont(kit::font("caption", kit::FontWeight::medium));
    // Measured before the title is drawn, so the badge keeps its room: with 200 left and a badge
    // of 60 including its gap, the title gets at most 140.
    disabledWidth =
        painter->fontMetrics().horizontalAdvance(disabledText) + 2 * (kit::space("s1") + 2) + kit::space("s2");
  }
  // One point of slack: the advance is rounded down, the elision measures exactly.
  const int titleWidth = std::max(0, std::min(titleMetrics.horizontalAdvance(title) + 1, right - x - disabledWidth));
  // Set again because the badges and the measuring above left the caption font on the painter.
  painter->setFont(kit::font("body", kit::FontWeight::semibold));
  painter->setPen(kit::color(kit::ColorName::text));
  painter->drawText(QRect(x, content.top(), titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
  // Advances by the width really used, so the disabled badge follows a short title directly.
  x += titleWidth + kit::space("s2");
  if (!command.enabled) paintBadge(*painter, disabledText, kit::Tone::warning, x, firstLineY);

  painter->setFont(kit::font("caption"));
  const QFontMetrics captionMetrics = painter->fontMetrics();
  const QString second =
      typeLabel(command.commandType) + QString::fromUtf8(texts::typeSeparator) + kit::qs(command.target);
  painter->setPen(kit::color(kit::ColorName::text3));
  QRect secondLine(left, content.top() + titleMetrics.height() + 2, std::max(0, right - left), captionMetrics.height());
  // Cutting in the middle keeps the type label at the start and the end of the target, such as a
  // file name, readable.
  painter->drawText(secondLine, Qt::AlignLeft | Qt::AlignVCenter,
                    captionMetrics.elidedText(kit::firstLine(second), Qt::ElideMiddle, secondLine.width()));
  // The painter is shared with the other rows, so none of this row's settings may remain on it.
  painter->restore();
}

}  // namespace quorvel_app::manager_views
