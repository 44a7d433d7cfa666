/*
 * Makes plain-text labels whose colour follows the theme, and a label that breaks its text into a
 * limited number of lines and elides the rest. The factory functions set the font and then call
 * setTextColor, which keeps the colour name in a widget property. In ElidedLabel, linesFor does
 * the line breaking for painting, height and tooltip alike, so these agree for the same width and
 * font.
 */
#include "quorvel_app/kit/label.hpp"

#include <algorithm>

#include <QPainter>
#include <QTextLayout>

#include "follow_theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr const char* kTextColorProperty = "quorvel.textColor";
constexpr QChar kEllipsis(0x2026);

}  // namespace

// "one\ntwo" becomes "one…"; text without a newline comes back unchanged.
QString firstLine(const QString& text) {
  const qsizetype end = text.indexOf(QLatin1Char('\n'));
  return end < 0 ? text : text.left(end) + kEllipsis;
}

QLabel* label(const QString& text, std::string_view role, FontWeight weight, ColorName color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(Theme::shared().font(role, weight));
  setTextColor(l, color);
  return l;
}

QLabel* paragraph(const QString& text, std::string_view role, FontWeight weight, ColorName color, QWidget* parent) {
  QLabel* l = label(text, role, weight, color, parent);
  l->setWordWrap(true);
  return l;
}

// The first call on a widget registers a theme callback; later calls only reapply, so callbacks do
// not pile up. The callback reads the property instead of capturing the colour, so a theme change
// uses the latest choice.
void setTextColor(QWidget* widget, ColorName color) {
  // This must be read before the property is written, or the first call would look like a repeat
  // and register nothing.
  const bool following = widget->property(kTextColorProperty).isValid();
  widget->setProperty(kTextColorProperty, static_cast<int>(color));
  auto apply = [widget] {
    const auto name = static_cast<ColorName>(widget->property(kTextColorProperty).toInt());
    detail::setTextColor(widget, name);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ButtonText, Theme::shared().color(name));
    widget->setPalette(palette);
  };
  if (following) {
    apply();
    return;
  }
  detail::followTheme(widget, apply);
}

// A maxLines below 1 is raised to 1, so linesFor has a last line to elide into.
ElidedLabel::ElidedLabel(const QString& text, int maxLines, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)), mode_(mode) {
  setTextFormat(Qt::PlainText);
  setText(text);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);  // its full width when there is room, less when not
}

QStringList ElidedLabel::linesFor(int width) const {
  const QFontMetrics metrics(font());
  const QString full = text();
  if (maxLines_ == 1) {
    const QString first = full.section(QLatin1Char('\n'), 0, 0);
    const bool more = first.size() < full.size();
    const QString candidate = more ? first + kEllipsis : first;
    if (metrics.horizontalAdvance(candidate) <= width) return {candidate};
    // elidedText shortens only what is too wide. When more lines follow, the first may fit while
    // the first plus an ellipsis does not; the added spaces widen it to bring on the cut.
    return {metrics.elidedText(more ? first + QStringLiteral("    ") : first, mode_, width)};
  }
  QStringList lines;
  QString rest = full;
  // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
  // so the line offsets index `rest` directly.
  rest.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  QTextLayout layout(rest, font());
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // The last permitted line takes the text up to the next separator, not just the wrapped part,
    // so elision can fill the width. With maxLines_ 3 this happens once two lines are stored.
    if (static_cast<int>(lines.size()) == maxLines_ - 1) {
      const QString tail = rest.mid(line.textStart());
      const bool more = line.textStart() + line.textLength() < rest.size();
      QString last = tail.section(QChar(QChar::LineSeparator), 0, 0);
      if (more && metrics.horizontalAdvance(last + kEllipsis) <= width)
        last += kEllipsis;
      else
        last = metrics.elidedText(more ? last + QStringLiteral("    ") : last, Qt::ElideRight, width);
      lines << last;
      break;
    }
    lines << rest.mid(line.textStart(), line.textLength()).remove(QChar(QChar::LineSeparator));
  }
  layout.endLayout();
  return lines;
}

QString ElidedLabel::shownText() const { return linesFor(contentsRect().width()).join(QLatin1Char('\n')); }

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  const QString first = text().section(QLatin1Char('\n'), 0, 0);
  return {metrics.horizontalAdvance(first) + 1, metrics.height()};
}

// A zero minimum width lets a layout squeeze the label, which then elides.
QSize ElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

int ElidedLabel::heightForWidth(int width) const {
  return static_cast<int>(linesFor(width).size()) * QFontMetrics(font()).height();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const QRect area = contentsRect();
  const QStringList lines = linesFor(area.width());
  const int lineHeight = QFontMetrics(font()).height();
  // Centres the block of lines: three 16-point lines in a 60-point area start (60 - 48) / 2 = 6
  // points down.
  const int top = area.top() + (area.height() - lineHeight * static_cast<int>(lines.size())) / 2;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    painter.drawText(QRect(area.left(), top + i * lineHeight, area.width(), lineHeight),
                     static_cast<int>(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, lines[i]);
  }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // The tooltip holds the full text whenever the shown lines differ from it. Wrapping alone
  // counts, since wrapped lines are joined with newlines.
  setToolTip(shownText() == text() ? QString() : text());
}

ElidedLabel* elidedLabel(const QString& text, int maxLines, std::string_view role, FontWeight weight, ColorName color,
                         Qt::TextElideMode mode, QWidget* parent) {
  auto* l = new ElidedLabel(text, maxLines, mode, parent);
  l->setFont(Theme::shared().font(role, weight));
  setTextColor(l, color);
  return l;
}

}  // namespace quorvel_app::kit
