#include "manager_parts.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "kit_bridge.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"

namespace quorvel_app::manager_views {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }
constexpr int avatarSide = 20;
constexpr int toneDot = 6;
constexpr double overlayOpacity = 0.94;
}  // namespace

NavEntry::NavEntry(const QIcon& icon, const QString& title, int count, bool selected, QWidget* parent)
    : QPushButton(parent), icon_(icon), title_(title), count_(count), selected_(selected) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setAccessibleDescription(title);
  const QFontMetrics metrics(ui::font("body", QFont::DemiBold));
  const int vertical = ui::space("s1") + 2;
  setFixedHeight(metrics.height() + 2 * vertical);
}

void NavEntry::setCount(int count) {
  if (count == count_) return;
  count_ = count;
  update();
}

void NavEntry::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QRect area = rect();
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::color("rowSelected"));
    painter.drawRoundedRect(area, ui::radius("sm"), ui::radius("sm"));
  }
  const int pad = ui::space("s2");
  QRect content = area.adjusted(pad, 0, -pad, 0);
  painter.setFont(ui::font("body", selected_ ? QFont::DemiBold : QFont::Normal));
  const QFontMetrics metrics = painter.fontMetrics();
  const int iconSide = metrics.height();
  icon_.paint(&painter, QRect(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide));
  const QString count = QString::number(count_);
  const int countWidth = metrics.horizontalAdvance(count);
  painter.setPen(ui::color("text3"));
  painter.drawText(QRect(content.right() - countWidth, content.top(), countWidth, content.height()),
                   Qt::AlignRight | Qt::AlignVCenter, count);
  const int textLeft = content.left() + iconSide + ui::space("s2");
  const int textWidth = std::max(0, content.right() - countWidth - ui::space("s2") - textLeft);
  painter.setPen(ui::color(selected_ ? "accent" : "text"));
  painter.drawText(QRect(textLeft, content.top(), textWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(title_, Qt::ElideRight, textWidth));
}

AccountLine::AccountLine(const manager::AccountEntry& entry, QWidget* parent) : QPushButton(parent), entry_(entry) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  ui::identify(this, ids::account);
  setAccessibleDescription(entry.email.empty() ? q(entry.text)
                                               : q(entry.email) + QString::fromUtf8(texts::accountSeparator) +
                                                     q(entry.text));
}

QSize AccountLine::sizeHint() const {
  const QFontMetrics body(ui::font("body"));
  const QFontMetrics caption(ui::font("caption"));
  const int height = entry_.email.empty() ? body.height() : std::max(avatarSide, body.height() + caption.height());
  return QSize(0, height + 2 * ui::space("s1"));
}

void AccountLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect area = rect().adjusted(0, ui::space("s1"), 0, -ui::space("s1"));
  const int gap = ui::space("s2");
  const QFont body = ui::font("body");
  painter.setFont(body);
  const QFontMetrics bodyMetrics = painter.fontMetrics();
  if (entry_.email.empty()) {
    const int side = bodyMetrics.height();
    style()->standardIcon(QStyle::SP_DirHomeIcon)
        .paint(&painter, QRect(area.left(), area.center().y() - side / 2, side, side));
    painter.setFont(body);
    painter.setPen(ui::color("text2"));
    QRect text(area.left() + side + gap, area.top(), area.width() - side - gap, area.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     bodyMetrics.elidedText(q(entry_.text), Qt::ElideRight, text.width()));
    return;
  }
  QRect avatar(area.left(), area.center().y() - avatarSide / 2, avatarSide, avatarSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ui::color("accentSolid"));
  painter.drawEllipse(avatar);
  painter.setFont(ui::font("caption", QFont::DemiBold));
  painter.setPen(ui::color("textOnAccent"));
  painter.drawText(avatar, Qt::AlignCenter, q(entry_.email).left(1).toUpper());

  const int left = avatar.right() + gap;
  const int width = std::max(0, area.right() - left);
  const QFont caption = ui::font("caption");
  painter.setFont(caption);
  const QFontMetrics captionMetrics = painter.fontMetrics();
  const int top = area.center().y() - (bodyMetrics.height() + captionMetrics.height()) / 2;
  painter.setFont(body);
  painter.setPen(ui::color("text"));
  painter.drawText(QRect(left, top, width, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   bodyMetrics.elidedText(q(entry_.email), Qt::ElideMiddle, width));
  const int secondTop = top + bodyMetrics.height();
  QRect dot(left, secondTop + captionMetrics.height() / 2 - toneDot / 2, toneDot, toneDot);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ui::toneForeground(ui::toneFromRaw(entry_.tone)));
  painter.drawEllipse(dot);
  painter.setFont(caption);
  painter.setPen(ui::color("text2"));
  const int textLeft = dot.right() + ui::space("s1") + 1;
  painter.drawText(QRect(textLeft, secondTop, std::max(0, area.right() - textLeft), captionMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   captionMetrics.elidedText(q(entry_.text), Qt::ElideRight, std::max(0, area.right() - textLeft)));
}

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  ui::identify(this, ids::dropOverlay);
  hide();
}

QString DropOverlay::text() const {
  return QString::fromUtf8(texts::dropPrefix) + QString::number(count_) + QString::fromUtf8(texts::dropSuffix);
}

void DropOverlay::setCount(int count) {
  count_ = count;
  setAccessibleDescription(text());
  setVisible(count >= 1);
  if (count >= 1) raise();
  update();
}

void DropOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int inset = ui::space("s3");
  const QRectF box = QRectF(rect()).adjusted(inset + 1, inset + 1, -inset - 1, -inset - 1);
  QColor fill = ui::color("surface");
  fill.setAlphaF(overlayOpacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(box, ui::radius("lg"), ui::radius("lg"));
  QPen dashed(ui::color("accent"), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  dashed.setDashPattern({3, 2});  // 6 on, 4 off at a width of 2
  dashed.setMiterLimit(10);
  painter.setPen(dashed);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, ui::radius("lg"), ui::radius("lg"));
  painter.setFont(ui::font("section", QFont::DemiBold));
  painter.setPen(ui::color("accent"));
  painter.drawText(box, Qt::AlignCenter, text());
}

}  // namespace quorvel_app::manager_views
