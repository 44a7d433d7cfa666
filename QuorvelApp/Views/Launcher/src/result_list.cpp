/*
 * Draws the launcher's result rows and keeps them in step with the selection, the running
 * applications and the action hint. ResultListView passes each change to ResultListModel, which
 * holds the rows, and ResultRowDelegate paints them from the model's roles and its style. The
 * action hint is a real widget laid over one row, so placeHint() has to run after any change of
 * rows, selection or width: it gives the model the hint's width, and the delegate leaves that much
 * room instead of drawing the row's key cap. Icons arrive asynchronously, with a symbol for the
 * item's kind standing in until then.
 */
#include "quorvel_app/launcher_views/result_list.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kind_symbol.hpp"
#include "quorvel_app/launcher/geometry.hpp"
#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/launcher/panel_rules.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::launcher_views {

namespace {

constexpr double kKeyCapMinWidth = 28;
constexpr double kKeyCapHeight = 20;
constexpr double kDotSize = 8;
constexpr double kBadgeMaxWidth = 120;
constexpr double kBadgeHeight = 18;

// Rows count from 0 and keys from 1: row 0 gets the shortcut for "1" and row 8 the one for "9".
// From row 9 on no single digit is left, so the text is empty and paint() draws no cap.
QString keyCapText(int row) { return row < 9 ? kit::qs(KeyNames::shortcut(std::to_string(row + 1))) : QString(); }

// The natural width of a label rounded up, plus twice s2, as the kit's token labels measure themselves.
double preferredWidth(const QFont& font, const QString& text, double s2) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 2 * s2;
}

// The hint's text in the runs it is drawn in: the leading "⋯" alone, then the keys. Shaped next to Latin letters,
// the CJK interface font swaps the midline ellipsis for its baseline dots; shaped on its own it keeps the midline
// glyph.
QStringList hintRuns(const QString& text) {
  // The space stays at the head of the second run, so the runs joined give the whole text again.
  // With no space (-1), or one at the very start (0), there is nothing to split off and the text
  // stays one run.
  const qsizetype space = text.indexOf(QLatin1Char(' '));
  if (space <= 0) return {text};
  return {text.left(space), text.mid(space)};
}

// Adds up the runs separately because paintEvent() advances by the same widths; measuring the
// unsplit text could give another width and put the hint off centre.
double hintTextWidth(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  double width = 0;
  for (const QString& run : hintRuns(text)) width += metrics.horizontalAdvance(run);
  return width;
}

}  // namespace

// ---- model ----

ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so a valid parent, which would be a row, has no children.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  const Item& it = shown_[static_cast<std::size_t>(row)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return QString::fromStdString(Copy::joined(it.title, it.subtitle));
    // Accessibility clients read the item's key here, ahead of its title, while the accessible
    // text holds only what the row shows.
    case Qt::AccessibleDescriptionRole: return QString::fromStdString(it.key + "|" + it.title);
    case Qt::DecorationRole: return iconFor(row);
    case RunningRole: return static_cast<bool>(running_[static_cast<std::size_t>(row)]);
    case SelectedRole: return row == selected_;
    // Zero means that the row carries no hint, which paint() takes as leave to draw the key cap.
    case HintWidthRole: return hintedRow_ == row ? hintWidth_ : 0.0;
    default: return {};
  }
}

// Looks in the model's own pictures first, then in the icon source's cache, and only then asks for
// a load. Until that finishes, and for items without an icon path, the row shows the symbol of its
// kind. It is reached from data(), so it runs on repaints and must not wait for a file.
QPixmap ResultListModel::iconFor(int row) const {
  const Item& it = shown_[static_cast<std::size_t>(row)];
  const int size = static_cast<int>(style.iconSize);
  if (it.iconPath && icons) {
    const std::string& path = *it.iconPath;
    if (auto found = loaded_.find(path); found != loaded_.end()) return found->second;
    if (auto hit = icons->cached(path)) {
      loaded_[path] = *hit;
      return *hit;
    }
    // A row may be painted many times before its icon arrives, and several rows may share one
    // path; the flag keeps this to one request at a time per path. It is set before load() so that
    // a callback run at once clears it instead of leaving it set.
    if (!loading_[path]) {
      loading_[path] = true;
      auto* self = const_cast<ResultListModel*>(this);
      // The lambda holds its own copy of path, because the reference points into shown_, which
      // update() may replace before the picture comes. The guard turns null when the model is
      // destroyed, and a late callback then touches nothing.
      icons->load(path, [self, path, guard = QPointer<ResultListModel>(self)](const QPixmap& pixmap) {
        if (!guard) return;
        self->loaded_[path] = pixmap;
        self->loading_.erase(path);
        // Only rows that still show an item with this icon are repainted.
        for (int r = 0; r < self->rowCount(); ++r) {
          if (self->shown_[static_cast<std::size_t>(r)].iconPath == path) self->rowChanged(r);
        }
      });
    }
  }
  // The symbol is requested at twice the icon size, and paint() scales it into the square of
  // iconSize.
  return kindSymbol(it.kind, style.text2, size * 2);
}

// Replaces all rows within one model reset, so the view never sees the new items with the old
// running flags or selection. hintedRow_ is left as it was; ResultListView::update() calls
// placeHint() right afterwards to set it for the new rows.
void ResultListModel::update(const std::vector<Item>& items, std::int64_t maxResults, int selected) {
  const int visible = launcher::visibleRowCount(items.size(), maxResults);
  beginResetModel();
  shown_.assign(items.begin(), items.begin() + visible);
  // running_ runs parallel to shown_, index for index. Without an isRunning callback every row
  // counts as not running.
  running_.assign(shown_.size(), false);
  for (std::size_t i = 0; i < shown_.size(); ++i) running_[i] = isRunning && isRunning(shown_[i].key);
  selected_ = selected;
  // Rows keep the pictures of what they show; the icon source's cache keeps the rest.
  std::erase_if(loaded_, [this](const auto& entry) {
    return std::none_of(shown_.begin(), shown_.end(), [&](const Item& it) { return it.iconPath == entry.first; });
  });
  endResetModel();
}

// The new selection is stored before either row is announced, since a repaint reads SelectedRole
// from selected_. Going from row 0 to row 2 repaints just those two, and a row outside the list is
// ignored by rowChanged().
void ResultListModel::select(int row) {
  const int old = selected_;
  selected_ = row;
  rowChanged(old);
  rowChanged(row);
}

// Announces only the rows whose state differs, so a poll that finds nothing new causes no repaint.
void ResultListModel::refreshRunning() {
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    const bool now = isRunning && isRunning(shown_[i].key);
    if (now != running_[i]) {
      running_[i] = now;
      rowChanged(static_cast<int>(i));
    }
  }
}

// Both the row that loses the hint and the one that gains it are repainted: the first gets its key
// cap back, the second gives up the cap and elides its text to the hint's width.
void ResultListModel::setHint(std::optional<int> row, double width) {
  const auto old = hintedRow_;
  hintedRow_ = row;
  hintWidth_ = width;
  if (old) rowChanged(*old);
  if (row) rowChanged(*row);
}

std::vector<bool> ResultListModel::hasActions() const {
  std::vector<bool> out;
  for (const auto& it : shown_) out.push_back(it.kind != ItemKind::create);
  return out;
}

// The range check lets callers pass a row that no longer exists, such as an old selection after
// the list has become shorter.
void ResultListModel::rowChanged(int row) {
  if (row < 0 || row >= rowCount()) return;
  Q_EMIT dataChanged(index(row), index(row));
}

// ---- delegate ----

ResultRowDelegate::ResultRowDelegate(const ResultListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// The spacing is part of the item's height, while paint() fills only rowHeight, so the gap appears
// below each row. rowRect() counts in the same step, and the two have to change together.
QSize ResultRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const auto& m = model_->style.metrics;
  return {option.rect.width(), static_cast<int>(m.rowHeight + m.rowSpacing)};
}

// Lays the row out from both ends: icon and text from the left, key cap or hint and then the
// running dot from the right, with the text elided to what remains between them. After the
// translation all coordinates are relative to the row's top left corner.
void ResultRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const LauncherStyle& st = model_->style;
  const auto& m = st.metrics;
  const int row = index.row();
  const Item& it = model_->item(row);
  const QRectF bounds(option.rect.x(), option.rect.y(), option.rect.width(), m.rowHeight);
  const double h = bounds.height();
  const double W = bounds.width();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->translate(bounds.topLeft());

  if (index.data(ResultListModel::SelectedRole).toBool()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, W, h), st.radiusMd, st.radiusMd);
    p->fillPath(path, st.rowSelected);
    p->fillRect(QRectF(0, m.s2, 3, h - 2 * m.s2), st.accent);
  }

  const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
  const QRectF iconRect(m.s3, (h - st.iconSize) / 2, st.iconSize, st.iconSize);
  if (!icon.isNull()) p->drawPixmap(iconRect, icon, QRectF(icon.rect()));

  const double hintWidth = index.data(ResultListModel::HintWidthRole).toDouble();
  const QString cap = keyCapText(row);
  // A hint, when there is one, takes the place of the cap, so the dot and the text move left with
  // it. Rows without a digit still reserve the minimum width, which keeps their text ending in
  // line with rows that have a narrow cap.
  const double capWidth =
      hintWidth > 0 ? hintWidth : std::max(kKeyCapMinWidth, preferredWidth(st.captionMedium, cap, m.s2));
  const double capLeft = W - capWidth - m.s3;
  if (hintWidth <= 0 && !cap.isEmpty()) {
    p->setFont(st.captionMedium);
    p->setPen(st.text3);
    p->drawText(QRectF(capLeft, (h - kKeyCapHeight) / 2, capWidth, kKeyCapHeight), Qt::AlignCenter, cap);
  }

  const double textLeft = m.s3 + st.iconSize + m.s3;
  // The dot's place is kept free even when the application is not running, so the text does not
  // shift when the dot comes or goes. With W 600, s2 8, s3 12 and a 28 px cap, the cap starts at
  // 560, the dot covers 544 to 552 and the text ends at 532.
  const double textRight = capLeft - m.s2 - kDotSize - m.s3;
  const double tH = std::ceil(QFontMetricsF(st.titleFont).height());
  const double sH = std::ceil(QFontMetricsF(st.subtitleFont).height());
  // Centres title and subtitle as one block with 1 px between them, rounded down to a whole pixel.
  // For h 54, tH 20 and sH 16 that is 8.5, so the title starts at 8 and the subtitle at 29.
  const double top = std::floor((h - tH - 1 - sH) / 2);
  double titleStart = textLeft;
  if (it.alias && !it.alias->empty()) {
    const QString alias = QString::fromStdString(*it.alias);
    // A long alias is cut at the maximum width and elided inside the padding, so it cannot push
    // the title out of the row. The subtitle line ignores the badge and starts at textLeft.
    const double bw = std::min(kBadgeMaxWidth, preferredWidth(st.microSemibold, alias, m.s2));
    const QRectF badge(textLeft, top + (tH - kBadgeHeight) / 2, bw, kBadgeHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, kBadgeHeight / 2, kBadgeHeight / 2);
    p->fillPath(capsule, st.accentBg);
    p->setFont(st.microSemibold);
    p->setPen(st.accent);
    p->drawText(badge, Qt::AlignCenter,
                QFontMetricsF(st.microSemibold).elidedText(alias, Qt::ElideRight, bw - 2 * m.s2));
    titleStart = badge.right() + m.s2;
  }
  // Titles and subtitles are names and paths from outside: drawn as plain text, never interpreted.
  p->setFont(st.titleFont);
  p->setPen(st.text);
  // A narrow row or a wide hint can leave less than nothing for the text; the width then stops at
  // zero.
  const double titleWidth = std::max(0.0, textRight - titleStart);
  p->drawText(QRectF(titleStart, top, titleWidth, tH), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetricsF(st.titleFont).elidedText(QString::fromStdString(it.title), Qt::ElideRight, titleWidth));
  p->setFont(st.subtitleFont);
  p->setPen(st.text2);
  const double subWidth = std::max(0.0, textRight - textLeft);
  // Elided in the middle, so that both the start and the end of a long path stay readable.
  p->drawText(
      QRectF(textLeft, top + tH + 1, subWidth, sH), Qt::AlignLeft | Qt::AlignVCenter,
      QFontMetricsF(st.subtitleFont).elidedText(QString::fromStdString(it.subtitle), Qt::ElideMiddle, subWidth));

  if (index.data(ResultListModel::RunningRole).toBool()) {
    p->setPen(Qt::NoPen);
    p->setBrush(st.successFg);
    p->drawEllipse(QRectF(capLeft - kDotSize - m.s2, (h - kDotSize) / 2, kDotSize, kDotSize));
  }
  p->restore();
}

// ---- action hint ----

ActionHintView::ActionHintView(QWidget* parent)
    : QWidget(parent), text_(kit::qs(KeyNames::shortcutText(launcher::texts::hintLabel))) {
  setObjectName("launcher.actionHint");
  setAccessibleName(kit::qs(launcher::texts::hintAccessibleName));
  setToolTip(kit::qs(KeyNames::shortcutText(launcher::texts::hintToolTip)));
  setCursor(Qt::PointingHandCursor);
  hide();
}

void ActionHintView::applyStyle(const LauncherStyle& style) {
  style_ = style;
  setFont(style.captionMedium);
  update();
}

// Uses the widget's font and style_, so applyStyle() has to come first. A text 41.3 px wide with
// s2 8 gives 42 + 16 = 58.
int ActionHintView::preferredWidth() const {
  return static_cast<int>(std::ceil(hintTextWidth(font(), text_)) + 2 * style_.metrics.s2);
}

void ActionHintView::mousePressEvent(QMouseEvent* event) {
  event->accept();  // a click on the hint never drags the panel
  if (onPress) onPress();
}

void ActionHintView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Moved in by half a pixel so that the 1 px outline falls on whole pixels and stays inside the
  // widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radiusSm, style_.radiusSm);
  QColor fill = style_.text;
  fill.setAlphaF(0.08f);
  QColor stroke = style_.text;
  stroke.setAlphaF(0.28f);
  p.fillPath(path, fill);
  p.setPen(QPen(stroke, 1));
  p.drawPath(path);
  p.setFont(font());
  p.setPen(style_.text2);
  const QFontMetricsF metrics(font());
  double x = (width() - hintTextWidth(font(), text_)) / 2;
  // Drawing at a point takes the baseline, not the top of the text: in a 20 px high hint with a
  // font height of 14 and an ascent of 11, it lies at 3 + 11 = 14.
  const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  for (const QString& run : hintRuns(text_)) {
    p.drawText(QPointF(x, baseline), run);
    x += metrics.horizontalAdvance(run);
  }
}

// ---- list ----

ResultListView::ResultListView(QWidget* parent) : QListView(parent) {
  model_ = new ResultListModel(this);
  delegate_ = new ResultRowDelegate(model_, this);
  setModel(model_);
  setItemDelegate(delegate_);
  setObjectName("launcher.list");
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The selection lives in the model's selected_ and is painted by the delegate; Qt's own
  // selection stays off so that there are not two. Taking no focus leaves the keyboard with
  // whichever widget has it.
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setUniformItemSizes(true);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QPalette clear = palette();
  clear.setColor(QPalette::Base, Qt::transparent);
  clear.setColor(QPalette::Window, Qt::transparent);
  setPalette(clear);

  // A 1 px widget whose accessible description carries the selected row's number, which the view
  // itself does not expose because Qt's selection is off. update() and select() keep it current.
  status_ = new QWidget(this);
  status_->setObjectName("launcher.selected");
  status_->setAccessibleName("launcher.selected");
  status_->setAccessibleDescription("0");
  status_->setGeometry(0, 0, 1, 1);
  // A child of the viewport, so that the coordinates from rowRect() apply to it directly.
  hint_ = new ActionHintView(viewport());
}

void ResultListView::applyStyle(const LauncherStyle& style) {
  style_ = style;
  model_->style = style;
  hint_->applyStyle(style);
  viewport()->update();
}

void ResultListView::update(const std::vector<Item>& items, std::int64_t maxResults, int selected) {
  model_->update(items, maxResults, selected);
  status_->setAccessibleDescription(QString::number(selected));
  placeHint();
}

void ResultListView::select(int row) {
  model_->select(row);
  status_->setAccessibleDescription(QString::number(row));
  placeHint();
}

void ResultListView::refreshRunning() { model_->refreshRunning(); }

void ResultListView::setShowsActionHint(bool shows) {
  if (shows == showsHint_) return;
  showsHint_ = shows;
  placeHint();
}

QRect ResultListView::rowRect(int row) const {
  const auto& m = style_.metrics;
  return QRect(0, static_cast<int>(row * (m.rowHeight + m.rowSpacing)), viewport()->width(),
               static_cast<int>(m.rowHeight));
}

// Decides which row carries the hint, if any, and puts the widget there. The x position matches
// paint()'s capLeft and the height of 20 matches the key cap's: with a 600 px viewport, a 58 px
// hint and s3 12, both start at 530. Changing one side alone would lay the hint over the text or
// the dot.
void ResultListView::placeHint() {
  const auto target =
      launcher::hintRow(showsHint_, model_->selectedIndex(), model_->visibleCount(), model_->hasActions());
  if (!target) {
    // Clearing the model's hint as well as hiding the widget brings the row's key cap back.
    model_->setHint(std::nullopt, 0);
    hint_->hide();
    return;
  }
  const int w = hint_->preferredWidth();
  model_->setHint(target, w);
  const QRect r = rowRect(*target);
  hint_->setGeometry(r.width() - w - static_cast<int>(style_.metrics.s3),
                     r.y() + static_cast<int>((style_.metrics.rowHeight - 20) / 2), w, 20);
  hint_->show();
  hint_->raise();
}

void ResultListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  // The hint is aligned to the right edge, so a new width moves it.
  placeHint();
}

// Rows take no clicks: they neither select nor activate, and a press drags the panel like its background.
void ResultListView::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void ResultListView::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void ResultListView::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void ResultListView::mouseDoubleClickEvent(QMouseEvent* event) { event->ignore(); }

}  // namespace quorvel_app::launcher_views
