/*
 * Three widgets of the manager window that draw themselves: fonts, colours and spaces are read
 * from the kit on every paint, so a changed look shows at the next repaint. The two buttons leave
 * clicking to QPushButton and paint a keyboard ring of their own last, over everything else; the
 * overlay is a picture that its owner sizes and counts. What is fixed at construction, such as the
 * selected state or the account, changes by making a new widget, while a count can be set
 * afterwards.
 */
#include "manager_parts.hpp"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "focus_ring.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/kit/symbols.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
constexpr int avatarSide = 20;
constexpr int toneDot = 6;
constexpr double overlayOpacity = 0.94;
}  // namespace

NavEntry::NavEntry(kit::Symbol symbol, const QString& title, int count, bool selected, QWidget* parent)
    : QPushButton(parent), symbol_(symbol), title_(title), count_(count), selected_(selected) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(title);
  setAccessibleDescription(title);
  kit::trackKeyboardFocus(this);
  // Measured in semibold whether selected or not, so that an entry keeps its height when the
  // selection changes its weight. It is one line plus equal margins: a line of 17 pixels with s1
  // at 4 would give 17 + 2 * 6 = 29.
  const QFontMetrics metrics(kit::font("body", kit::FontWeight::semibold));
  const int vertical = kit::space("s1") + 2;
  setFixedHeight(metrics.height() + 2 * vertical);
}

void NavEntry::setCount(int count) {
  // refreshCounts() sends a count to every entry each time; those whose number stayed the same are
  // not repainted.
  if (count == count_) return;
  count_ = count;
  update();
}

void NavEntry::keyPressEvent(QKeyEvent* event) {
  // Arrows on the numeric keypad carry KeypadModifier, so that bit is masked out first. With
  // Shift, Ctrl or Alt held, or with no onStep set, the key goes on to the button.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && onStep) {
    // The step can lead to a rebuilt sidebar, with this entry hidden and marked for deletion
    // before the call returns. It still exists then, because clearRebuilt() uses deleteLater(), so
    // the event can be accepted afterwards.
    onStep(event->key() == Qt::Key_Up ? -1 : 1);
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void NavEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRect area = rect();
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::color(kit::ColorName::rowSelected));
    painter.drawRoundedRect(area, kit::radius("sm"), kit::radius("sm"));
  }
  const int pad = kit::space("s2");
  QRect content = area.adjusted(pad, 0, -pad, 0);
  painter.setFont(kit::font("body", selected_ ? kit::FontWeight::semibold : kit::FontWeight::regular));
  const QFontMetrics metrics = painter.fontMetrics();
  // The symbol is centred in a slot as wide as the line is high, so where the title starts depends
  // on the font and not on the symbol's own size.
  const int iconSide = metrics.height();
  const QColor foreground = kit::color(selected_ ? kit::ColorName::accent : kit::ColorName::text);
  const int symbolSide = kit::space("s4");
  kit::drawSymbol(painter, symbol_,
                  QRectF(content.left() + (iconSide - symbolSide) / 2, content.center().y() - symbolSide / 2 + 1,
                         symbolSide, symbolSide),
                  foreground);
  const QString count = QString::number(count_);
  // Measured before the title is placed: the count gets its full width, and the title makes do
  // with the rest.
  const int countWidth = metrics.horizontalAdvance(count);
  painter.setPen(kit::color(kit::ColorName::text3));
  painter.drawText(QRect(content.right() - countWidth, content.top(), countWidth, content.height()),
                   Qt::AlignRight | Qt::AlignVCenter, count);
  const int textLeft = content.left() + iconSide + kit::space("s2");
  // Held at 0 when the entry is too narrow for any title. With content from 8 to 191, a count 14
  // wide, s2 at 8 and the text starting at 33, the title has 191 - 14 - 8 - 33 = 136 pixels and is
  // elided beyond them.
  const int textWidth = std::max(0, content.right() - countWidth - kit::space("s2") - textLeft);
  painter.setPen(foreground);
  painter.drawText(QRect(textLeft, content.top(), textWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(title_, Qt::ElideRight, textWidth));
  if (kit::hasKeyboardFocus(this)) paintFocusRing(painter, area, kit::radius("sm"));
}

AccountLine::AccountLine(const manager::AccountEntry& entry, QWidget* parent) : QPushButton(parent), entry_(entry) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  const QString label = entry.email.empty()
                            ? kit::qs(entry.text)
                            : kit::qs(entry.email) + QString::fromUtf8(texts::accountSeparator) + kit::qs(entry.text);
  setAccessibleName(label);
  setAccessibleDescription(label);
  kit::identify(this, ids::account);
  kit::trackKeyboardFocus(this);
}

// Width 0 leaves the width to the layout, since paintContent() elides its texts to fit. The height
// has to follow the same two forms as paintContent(): with lines of 17 and 14 pixels, the form
// with an address needs max(20, 31) = 31, plus the inset above and below.
QSize AccountLine::sizeHint() const {
  const QFontMetrics body(kit::font("body"));
  const QFontMetrics caption(kit::font("caption"));
  const int height = entry_.email.empty() ? body.height() : std::max(avatarSide, body.height() + caption.height());
  return QSize(0, height + 2 * kit::space("s1"));
}

void AccountLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintContent(painter);
  if (kit::hasKeyboardFocus(this)) paintFocusRing(painter, rect(), kit::radius("sm"));
}

void AccountLine::paintContent(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset a little on every side, so that the keyboard's ring runs clear of the avatar and the text.
  const int inset = kit::space("s1");
  const QRect area = rect().adjusted(inset, inset, -inset, -inset);
  const int gap = kit::space("s2");
  const QFont body = kit::font("body");
  painter.setFont(body);
  // The painter answers for the font it has at that moment, so each font is set before its metrics
  // are read and set again before its text is drawn.
  const QFontMetrics bodyMetrics = painter.fontMetrics();
  if (entry_.email.empty()) {
    const int side = bodyMetrics.height();
    kit::drawSymbol(painter, kit::Symbol::person, QRectF(area.left(), area.center().y() - side / 2, side, side),
                    kit::color(kit::ColorName::text2));
    painter.setFont(body);
    painter.setPen(kit::color(kit::ColorName::text2));
    QRect text(area.left() + side + gap, area.top(), area.width() - side - gap, area.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     bodyMetrics.elidedText(kit::qs(entry_.text), Qt::ElideRight, text.width()));
    return;
  }
  QRect avatar(area.left(), area.center().y() - avatarSide / 2, avatarSide, avatarSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::color(kit::ColorName::accentSolid));
  painter.drawEllipse(avatar);
  painter.setFont(kit::font("caption", kit::FontWeight::semibold));
  painter.setPen(kit::color(kit::ColorName::textOnAccent));
  painter.drawText(avatar, Qt::AlignCenter, kit::qs(entry_.email).left(1).toUpper());

  const int left = avatar.right() + gap;
  const int width = std::max(0, area.right() - left);
  const QFont caption = kit::font("caption");
  painter.setFont(caption);
  const QFontMetrics captionMetrics = painter.fontMetrics();
  // Both lines are centred as one block: at heights of 17 and 14 the top lies 31 / 2 = 15 pixels
  // above the centre.
  const int top = area.center().y() - (bodyMetrics.height() + captionMetrics.height()) / 2;
  painter.setFont(body);
  painter.setPen(kit::color(kit::ColorName::text));
  // Elided in the middle, so that the start of the address and the end of its domain both stay
  // readable.
  painter.drawText(QRect(left, top, width, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   bodyMetrics.elidedText(kit::qs(entry_.email), Qt::ElideMiddle, width));
  const int secondTop = top + bodyMetrics.height();
  // Centred on the second line: 14 pixels high, it puts the dot 7 - 3 = 4 pixels below its top.
  QRect dot(left, secondTop + captionMetrics.height() / 2 - toneDot / 2, toneDot, toneDot);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::color(kit::textColorForTone(kit::toneFromRaw(entry_.tone))));
  painter.drawEllipse(dot);
  painter.setFont(caption);
  painter.setPen(kit::color(kit::ColorName::text2));
  // right() is the last pixel inside the dot, hence the 1 that makes the gap a full s1.
  const int textLeft = dot.right() + kit::space("s1") + 1;
  painter.drawText(
      QRect(textLeft, secondTop, std::max(0, area.right() - textLeft), captionMetrics.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      captionMetrics.elidedText(kit::qs(entry_.text), Qt::ElideRight, std::max(0, area.right() - textLeft)));
}

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  kit::identify(this, ids::dropOverlay);
  // Without an explicit hide() it would appear together with its parent; setCount() is what shows
  // it.
  hide();
}

QString DropOverlay::text() const {
  return QString::fromUtf8(texts::dropPrefix) + QString::number(count_) + QString::fromUtf8(texts::dropSuffix);
}

void DropOverlay::setCount(int count) {
  count_ = count;
  setAccessibleDescription(text());
  setVisible(count >= 1);
  // Raised each time it is shown, to lie above siblings stacked over it since.
  if (count >= 1) raise();
  update();
}

void DropOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int inset = kit::space("s3");
  // A pen 2 wide reaches 1 pixel to either side of its path, so the extra 1 puts the outer edge of
  // the dashes exactly s3 from the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1);
  QColor fill = kit::color(kit::ColorName::surface);
  fill.setAlphaF(overlayOpacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, kit::radius("lg"), kit::radius("lg"));
  QPen dashed(kit::color(kit::ColorName::accent), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  dashed.setDashPattern({3, 2});  // 6 on, 4 off at a width of 2
  dashed.setMiterLimit(10);
  painter.setPen(dashed);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, kit::radius("lg"), kit::radius("lg"));
  painter.setFont(kit::font("section", kit::FontWeight::semibold));
  painter.setPen(kit::color(kit::ColorName::accent));
  painter.drawText(box, Qt::AlignCenter, text());
}

}  // namespace quorvel_app::manager_views
