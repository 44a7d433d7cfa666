/*
 * Owns the launcher's window and widgets and stands between them and the controller: calls coming
 * in change widgets, while edits, keys, drops and clicks go out as events. The event target is
 * held weakly and locked in each callback, so input that arrives after it is gone is dropped. The
 * argument bar, info bar and toast are made on first use, so code touching them checks for null.
 * Layout arrives as ready rectangles, and window frames are exchanged with the vertical axis
 * flipped.
 */
#include "quorvel_app/launcher_views/qt_launcher_surface.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>

#include "compositor.hpp"
#include "kind_symbol.hpp"
#include "quorvel_app/launcher/launcher_texts.hpp"
#include "quorvel_app/launcher_views/key_mapping.hpp"

namespace quorvel_app::launcher_views {

using launcher::Field;

namespace {

// Rounds to the nearest pixel instead of cutting off, so 10.6 becomes 11.
QRect toQRect(const launcher::Rect& r) {
  return QRect(static_cast<int>(std::lround(r.x)), static_cast<int>(std::lround(r.y)),
               static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
}

// The primary screen's bottom edge in Qt's global coordinates: the axis of the launcher's flipped coordinates.
double flipAxis() {
  QScreen* primary = QGuiApplication::primaryScreen();
  // With no screen attached the axis is 0, so callers need no failure path.
  if (!primary) return 0;
  const QRect g = primary->geometry();
  // QRect::bottom() would be one too small: for y 0 and height 1080 the axis is 1080, not 1079.
  return g.y() + g.height();
}

// The panel's rounded, tinted background.
class PanelBackground : public QWidget {
 public:
  // Mouse presses pass through to the panel, which turns them into a drag.
  explicit PanelBackground(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  QColor fill;
  double radius = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, fill);
  }
};

}  // namespace

QtLauncherSurface::QtLauncherSurface(Timers& timers, std::shared_ptr<IconSource> icons)
    : icons_(std::move(icons)), timers_(timers) {
  // Asked once, here: translucency, corner radius, tint and the reduced-motion answer all follow
  // this value.
  compositing_ = windowsAreComposited();
  panel_ = new LauncherPanel();
  // Has to be set before the native window exists, so it comes before anything can show the panel.
  if (compositing_) panel_->setAttribute(Qt::WA_TranslucentBackground);
  // Made before content_, because later siblings stack on top of earlier ones.
  auto* background = new PanelBackground(panel_);
  background->setObjectName("launcher.background");
  content_ = new DropTargetView(panel_);
  searchIcon_ = new QLabel(content_);
  search_ = new SearchField(kit::qs(launcher::texts::searchPlaceholder), "launcher.search",
                            kit::qs(launcher::texts::searchLabel), content_);
  separator_ = new QWidget(content_);
  separator_->setAutoFillBackground(true);
  list_ = new ResultListView(content_);
  // The model gets a plain pointer; icons_ keeps the source alive for it.
  list_->resultModel()->icons = icons_.get();
  content_->overlay()->raise();

  // Both objects report to eventFilter: keys of the field become commands, keys of the panel are
  // forwarded to a field. The argument field joins when it is made.
  search_->installEventFilter(this);
  panel_->installEventFilter(this);
  connect(search_, &SearchField::userTextChanged, this, [this] {
    if (auto e = events_.lock()) e->textChanged(Field::search);
  });
  panel_->onDeactivate = [this] {
    if (auto e = events_.lock()) e->lostKey();
  };
  panel_->onPaletteChange = [this] {
    if (auto e = events_.lock()) e->appearanceChanged();
  };
  content_->onDrop = [this](const std::vector<std::string>& paths) {
    if (auto e = events_.lock()) e->dropped(paths);
  };
  list_->actionHint()->onPress = [this] {
    if (auto e = events_.lock()) e->actionHintPressed();
  };
  // With no event target left, an item counts as not running.
  list_->resultModel()->isRunning = [this](const std::string& key) {
    auto e = events_.lock();
    return e && e->isItemRunning(key);
  };
  // A first style is needed before the layout, since applyLayout measures the search field, whose
  // height depends on its font. setAppearance replaces this look later.
  style_ = launcherStyle(kit::Appearance::light);
  applyStyleToAll();
  applyLayout(launcher::layoutFor(style_.metrics, 0, false));
}

// The panel has no parent, so it is deleted here together with its children. This happens before
// the members are released, so the list is gone while the icon source still exists.
QtLauncherSurface::~QtLauncherSurface() { delete panel_.data(); }

void QtLauncherSurface::setEvents(std::weak_ptr<launcher::LauncherEvents> events) { events_ = std::move(events); }

// ---- window ----

bool QtLauncherSurface::isVisible() const { return panel_->isVisible(); }
bool QtLauncherSurface::isKey() const { return panel_->isActiveWindow(); }

launcher::Rect QtLauncherSurface::frame() const {
  const QRect g = panel_->geometry();
  return launcher::flipVertically(launcher::Rect{double(g.x()), double(g.y()), double(g.width()), double(g.height())},
                                  flipAxis());
}

void QtLauncherSurface::setFrame(const launcher::Rect& frame) {
  const QRect target = toQRect(launcher::flipVertically(frame, flipAxis()));
  // An unchanged frame is not sent to the window system again.
  if (panel_->geometry() != target) panel_->setGeometry(target);
  // No Qt layout manages these children, so each new size is passed on by hand. The toast comes
  // last because it is centred within content_'s new size.
  panel_->findChild<QWidget*>("launcher.background")->setGeometry(0, 0, target.width(), target.height());
  content_->setGeometry(0, 0, target.width(), target.height());
  placeToast();
}

// Window opacity needs a compositor to show, so a fade would have nothing to display here.
bool QtLauncherSurface::prefersReducedMotion() const { return !compositing_; }

void QtLauncherSurface::setAlpha(double alpha) { panel_->setWindowOpacity(alpha); }

void QtLauncherSurface::fadeIn(double seconds, std::function<void()> done) {
  // The panel is the parent, so an unfinished animation goes away with it; DeleteWhenStopped frees
  // one that ran to its end.
  auto* animation = new QPropertyAnimation(panel_, "windowOpacity", panel_);
  animation->setDuration(static_cast<int>(seconds * 1000));
  // Starts from the present opacity, so a panel already at 0.5 fades on from there without a jump.
  animation->setStartValue(panel_->windowOpacity());
  animation->setEndValue(1.0);
  connect(animation, &QPropertyAnimation::finished, this, [done = std::move(done)] {
    if (done) done();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void QtLauncherSurface::present(Field field) {
  // Showing and activating come before the focus request, so that the keyboard reaches the field.
  // The closing repaint() draws at once instead of waiting for the event loop.
  panel_->show();
  panel_->raise();
  panel_->activateWindow();
  fieldWidget(field)->setFocus(Qt::ActiveWindowFocusReason);
  panel_->repaint();
}

void QtLauncherSurface::orderOut() { panel_->hide(); }

void QtLauncherSurface::displayNow() {
  if (panel_->isVisible()) panel_->repaint();
}

void QtLauncherSurface::setAppearance(Appearance appearance) {
  // "system" is the desktop's look, which the windows' theme follows.
  kit::Appearance look = kit::Theme::shared().appearance();
  // An explicit light or dark setting replaces the theme's look; for "system" neither test
  // matches.
  if (appearance == Appearance::light) look = kit::Appearance::light;
  if (appearance == Appearance::dark) look = kit::Appearance::dark;
  style_ = launcherStyle(look);
  applyStyleToAll();
}

// Passes style_ to each widget that exists. Those made later take it at their creation, so a new
// lazily made widget needs its applyStyle call in both places.
void QtLauncherSurface::applyStyleToAll() {
  // PanelBackground has no Q_OBJECT, so it is looked up as a QWidget by name and cast. The name
  // must stay reserved for that class.
  auto* background = static_cast<PanelBackground*>(panel_->findChild<QWidget*>("launcher.background"));
  background->fill = style_.surface;
  if (compositing_) background->fill.setAlphaF(0.97f);
  // Corners are square when nothing is composited, as the area outside a rounded corner could not
  // be see-through.
  background->radius = compositing_ ? style_.metrics.cornerRadius : 0;
  background->update();
  search_->applyStyle(style_);
  QPalette sep = separator_->palette();
  sep.setColor(QPalette::Window, style_.separator);
  separator_->setPalette(sep);
  list_->applyStyle(style_);
  content_->applyStyle(style_);
  if (infoBar_) infoBar_->applyStyle(style_);
  if (argumentBar_) argumentBar_->applyStyle(style_);
  // The toast's distance from the bottom edge is s3 from the style, so it is placed again.
  if (toast_) placeToast();
  // The tint is baked into the pixmap, so a new style needs a new picture. A null pixmap has not
  // been painted yet and is left for ensureSearchIcon.
  if (!searchIcon_->pixmap().isNull()) paintSearchIcon();
}

void QtLauncherSurface::applyLayout(const launcher::PanelLayout& layout) {
  // Kept because an info bar shown later reads its rectangle from here.
  layout_ = layout;
  const auto& m = style_.metrics;
  const auto& icon = layout.searchIcon;
  searchIcon_->setGeometry(toQRect(icon));
  // The field is as tall as its font asks for, but at least 30, and centred in the input row: a
  // row of 56 and a field of 30 start it at y 13.
  const int h = std::max(static_cast<int>(std::ceil(search_->sizeHint().height())), 30);
  const QRect fieldRect(static_cast<int>(layout.textLeft), static_cast<int>((m.inputHeight - h) / 2),
                        static_cast<int>(m.width - layout.textLeft - m.s4), h);
  search_->setGeometry(fieldRect);
  // The argument bar takes the search field's exact place, so swapping the two moves nothing.
  if (argumentBar_) argumentBar_->setGeometry(fieldRect);
  separator_->setVisible(!layout.separatorHidden);
  separator_->setGeometry(toQRect(layout.separator));
  // When the layout has no room for the bar, its old geometry stays; hiding it is up to
  // hideInfoBar.
  if (infoBar_ && layout.infoBar) infoBar_->setGeometry(toQRect(*layout.infoBar));
  list_->setGeometry(toQRect(layout.list));
  content_->setGeometry(0, 0, static_cast<int>(m.width), static_cast<int>(layout.height));
}

// With a compositor the rounded background is itself the translucent wash; without one it is opaque.
std::optional<launcher::TintGeometry> QtLauncherSurface::tintGeometry() const {
  if (!compositing_) return std::nullopt;
  const QRect g = panel_->findChild<QWidget*>("launcher.background")->geometry();
  return launcher::TintGeometry{double(panel_->height()), double(g.height()), double(g.y())};
}

// Made on the first show only: the show path stays free of icon-theme look-ups.
void QtLauncherSurface::ensureSearchIcon() {
  if (searchIcon_->pixmap().isNull()) paintSearchIcon();
}

void QtLauncherSurface::paintSearchIcon() {
  // The second name is used only if the theme lacks the first. Even a valid icon can give a null
  // pixmap, which is why base is tested as well.
  QIcon icon = QIcon::fromTheme(QStringLiteral("edit-find"), QIcon::fromTheme(QStringLiteral("system-search")));
  QPixmap base = icon.isNull() ? QPixmap() : icon.pixmap(40, 40);
  if (base.isNull()) {
    // No icon theme: draw the magnifying glass.
    base = QPixmap(40, 40);
    base.fill(Qt::transparent);
    QPainter p(&base);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4));
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.drawLine(QPointF(24, 24), QPointF(35, 35));
  }
  QPixmap tinted(base.size());
  tinted.fill(Qt::transparent);
  QPainter p(&tinted);
  p.drawPixmap(0, 0, base);
  // SourceIn keeps the fill only where the icon has opacity, so the icon acts as a mask and its
  // own colours do not matter.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(tinted.rect(), style_.text3);
  p.end();
  // At ratio 2 a pixmap 40 pixels wide takes 20 units on screen, which keeps it sharp on dense
  // displays.
  tinted.setDevicePixelRatio(2);
  searchIcon_->setPixmap(tinted);
}

// ---- fields ----

SearchField* QtLauncherSurface::fieldWidget(Field field) const {
  // Until an argument bar exists, a request for the arguments field gets the search field, so
  // callers need no null check.
  return field == Field::arguments && argumentBar_ ? argumentBar_->field() : search_;
}

std::string QtLauncherSurface::searchText() const { return search_->text().toStdString(); }

void QtLauncherSurface::setSearchText(const std::string& text) {
  search_->setTextQuietly(QString::fromStdString(text));
}

void QtLauncherSurface::setSearchFieldHidden(bool hidden) { search_->setVisible(!hidden); }

void QtLauncherSurface::moveSearchCaretToEnd() { search_->end(false); }

// Qt selects a field's text only when Tab or a shortcut gives it the focus; the panel asks for it on every show.
void QtLauncherSurface::selectAllSearchText() { search_->selectAll(); }

launcher::FieldState QtLauncherSurface::fieldState(Field field) const {
  const SearchField* f = fieldWidget(field);
  launcher::FieldState s;
  s.hasMarkedText = f->hasMarkedText();
  // Lengths and positions count UTF-16 units, not the bytes of the strings searchText returns: "é"
  // as one character is 1 here and 2 bytes there.
  s.textLength = static_cast<std::size_t>(f->text().size());
  if (f->hasSelectedText()) {
    s.selectionStart = static_cast<std::size_t>(f->selectionStart());
    s.selectionLength = static_cast<std::size_t>(f->selectedText().size());
  } else {
    // With nothing selected selectionStart() is -1, which would turn into a huge unsigned number,
    // so the caret position is reported instead.
    s.selectionStart = static_cast<std::size_t>(f->cursorPosition());
  }
  return s;
}

// The panel's own focus widget is the field its keys go to, also while the panel is not the active window.
std::optional<Field> QtLauncherSurface::focusedField() const {
  QWidget* focus = panel_->focusWidget();
  if (focus == search_) return Field::search;
  if (argumentBar_ && focus == argumentBar_->field()) return Field::arguments;
  return std::nullopt;
}

void QtLauncherSurface::focus(Field field) { fieldWidget(field)->setFocus(Qt::OtherFocusReason); }

void QtLauncherSurface::copySelection(Field field) { fieldWidget(field)->copy(); }

void QtLauncherSurface::insertText(Field field, const std::string& text) {
  fieldWidget(field)->insert(QString::fromStdString(text));
}

void QtLauncherSurface::clearUndo() {
  search_->clearUndo();
  if (argumentBar_) argumentBar_->field()->clearUndo();
}

// ---- argument bar ----

void QtLauncherSurface::showArgumentBar(const std::string& title) {
  // Built on the first call only. It missed earlier style and layout calls, so it catches up here;
  // later ones reach it through applyStyleToAll and applyLayout.
  if (!argumentBar_) {
    argumentBar_ = new ArgumentBar(content_);
    argumentBar_->applyStyle(style_);
    argumentBar_->setGeometry(search_->geometry());
    // Keeps the separator line drawn above the bar.
    argumentBar_->stackUnder(separator_);
    argumentBar_->field()->installEventFilter(this);
    connect(argumentBar_->field(), &SearchField::userTextChanged, this, [this] {
      if (auto e = events_.lock()) e->textChanged(Field::arguments);
    });
  }
  argumentBar_->showTitle(QString::fromStdString(title));
}

void QtLauncherSurface::hideArgumentBar() {
  if (!argumentBar_) return;
  argumentBar_->hide();
  // Hiding also empties the field, so argumentText has to be read before this call if its value is
  // still needed.
  argumentBar_->field()->setTextQuietly(QString());
}

std::string QtLauncherSurface::argumentText() const {
  return argumentBar_ ? argumentBar_->field()->text().toStdString() : std::string();
}

// ---- list ----

void QtLauncherSurface::warmUpRows(int) {
  // The rows are painted by one delegate; only the kind symbols are worth preparing ahead of the first search.
  for (auto kind :
       {ItemKind::command, ItemKind::app, ItemKind::system, ItemKind::shortcut, ItemKind::create, ItemKind::path}) {
    // The return value is not needed, as the call fills kindSymbol's cache. Only the same tint and
    // size will hit these entries; an icon size of 32 prepares symbols 64 pixels wide.
    kindSymbol(kind, style_.text2, static_cast<int>(style_.iconSize * 2));
  }
}

void QtLauncherSurface::updateList(const std::vector<Item>& items, std::int64_t maxResults, int selected) {
  list_->update(items, maxResults, selected);
}

void QtLauncherSurface::selectRow(int row) { list_->select(row); }
void QtLauncherSurface::setShowsActionHint(bool shows) { list_->setShowsActionHint(shows); }
void QtLauncherSurface::refreshRunning() { list_->refreshRunning(); }

std::optional<launcher::ItemAction> QtLauncherSurface::runActionsMenu(
    int row, const std::vector<launcher::ActionMenuEntry>& entries) {
  QMenu menu(panel_);
  menu.setObjectName("launcher.actions");
  menu.setPalette(style_.palette);
  std::vector<std::pair<QAction*, launcher::ItemAction>> actions;
  for (const auto& e : entries) {
    if (e.separatorBefore) menu.addSeparator();
    // The text after the tab is what the menu shows as the key; the shortcut set below is what it answers to.
    QAction* a = menu.addAction(QString::fromStdString(e.keyLabel.empty() ? e.title : e.title + "\t" + e.keyLabel));
    // Return gets its shortcut from key codes, as its character has no readable form to put after
    // "Ctrl+". A plain "k" goes the text way and becomes "Ctrl+K".
    if (e.keyEquivalent == "\r") {
      a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    } else if (!e.keyEquivalent.empty()) {
      a->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(e.keyEquivalent).toUpper()));
    }
    a->setShortcutVisibleInContextMenu(true);
    actions.emplace_back(a, e.action);
  }
  // The row's rectangle is mapped through the viewport, not the list widget, and the menu opens at
  // its top right corner, moved in by s3.
  const QRect r = list_->rowRect(row);
  const QPoint anchor =
      list_->viewport()->mapToGlobal(QPoint(r.right() - static_cast<int>(style_.metrics.s3), r.top()));
  // exec() runs its own event loop until the menu closes, so timers and other events, including
  // calls into this surface, can run meanwhile.
  QAction* chosen = menu.exec(anchor);
  // A menu closed with no choice gives null, which matches no pair and so ends in nullopt.
  for (const auto& [a, action] : actions) {
    if (a == chosen) return action;
  }
  return std::nullopt;
}

// ---- notices ----

void QtLauncherSurface::showInfoBar(const std::string& message) {
  if (!infoBar_) {
    infoBar_ = new InfoBarView(content_);
    infoBar_->applyStyle(style_);
    infoBar_->stackUnder(list_);
    infoBar_->onClose = [this] {
      if (auto e = events_.lock()) e->infoBarClosed();
    };
  }
  infoBar_->setMessage(QString::fromStdString(message));
  // The bar can be shown before a layout has room for it; in that case the next applyLayout gives
  // it its place.
  if (layout_.infoBar) infoBar_->setGeometry(toQRect(*layout_.infoBar));
  infoBar_->show();
}

void QtLauncherSurface::hideInfoBar() {
  if (infoBar_) infoBar_->hide();
}

void QtLauncherSurface::showToast(const std::string& text) {
  if (!toast_) toast_ = new kit::PanelToastView(timers_, content_);
  toast_->showText(QString::fromStdString(text));
  // Placed after the text is set, because the fitting size depends on the text.
  placeToast();
  toast_->raise();
  // The toast rises above the other content and the overlay then above the toast, which restores
  // the order set in the constructor.
  content_->overlay()->raise();
}

void QtLauncherSurface::placeToast() {
  // setFrame also calls this, possibly before any toast was made.
  if (!toast_) return;
  const QSize size = toast_->fittingSize();
  // A toast 200 wide in content 700 wide starts at x 250.
  toast_->setGeometry((content_->width() - size.width()) / 2,
                      content_->height() - size.height() - static_cast<int>(style_.metrics.s3), size.width(),
                      size.height());
}

void QtLauncherSurface::hideToast() {
  if (toast_) toast_->hideIfCurrent(toast_->generation());
}

// ---- keys ----

bool QtLauncherSurface::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  if (watched == panel_) {
    // A key that reached the window itself belongs to the field on show. One that the field had and left
    // unhandled also passes the panel on its way up: it goes no further.
    SearchField* field = argumentBar_ && argumentBar_->isVisible() ? argumentBar_->field() : search_;
    // Returning false leaves the key to the panel's usual handling. forwardingKey_ marks a key
    // that is climbing back up from the sendEvent call below.
    if (forwardingKey_ || !panel_->isVisible() || panel_->focusWidget() == field) return false;
    field->setFocus(Qt::OtherFocusReason);
    forwardingKey_ = true;
    // The field has this same filter installed, so the call comes back here with the field as
    // watched, and a forwarded Escape still turns into a command.
    QCoreApplication::sendEvent(field, event);
    forwardingKey_ = false;
    return true;
  }
  // The lock holds the target for the rest of the call, even if a handler lets go of it.
  auto events = events_.lock();
  if (!events) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Ctrl keys go to the panel's key equivalents first, as menu keys do; Tab is taken before focus traversal.
  if (auto equivalent = keyEquivalentFor(key->key(), key->modifiers())) {
    // A Ctrl combination nobody claims goes on to the field, whose own editing shortcuts then
    // work. It is not tried as a field command.
    if (events->keyEquivalent(*equivalent)) return true;
    return false;
  }
  if (auto command = fieldCommandFor(key->key(), key->modifiers())) {
    // True consumes the key, so the field does not see it; false lets the field handle it. The
    // repeat flag tells a held key from a new press.
    return events->fieldCommand(*command, key->isAutoRepeat());
  }
  return false;
}

}  // namespace quorvel_app::launcher_views
