#pragma once
// Texts of the windows: plain text only (names, paths and engine messages are never markup), in a token font and
// a token colour that follows the look.

#include <string_view>

#include <QLabel>

#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {

QLabel* label(const QString& text, std::string_view role = "body", FontWeight weight = FontWeight::regular,
              ColorName color = ColorName::text, QWidget* parent = nullptr);
// A label that wraps its text onto as many lines as it needs.
QLabel* paragraph(const QString& text, std::string_view role = "body", FontWeight weight = FontWeight::regular,
                  ColorName color = ColorName::text, QWidget* parent = nullptr);
// Gives a label (or a button's text) a token colour, again after every change of look; the last call wins.
void setTextColor(QWidget* widget, ColorName color);

// The first line of a text, followed by "…" when more lines follow (a script shown on one line).
QString firstLine(const QString& text);

// A text that never grows past its lines: shortened with "…" where it does not fit. One line is shortened at
// `mode`; several lines wrap and the last one ends in "…". Line breaks in the text count as wraps, so a text of
// several lines on one line shows its first line followed by "…". The full text is the tool tip when shortened.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  ElidedLabel(const QString& text, int maxLines, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

  QString shownText() const;  // what the label draws at its current width
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QStringList linesFor(int width) const;
  int maxLines_;
  Qt::TextElideMode mode_;
};

ElidedLabel* elidedLabel(const QString& text, int maxLines, std::string_view role = "body",
                         FontWeight weight = FontWeight::regular, ColorName color = ColorName::text,
                         Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

}  // namespace quorvel_app::kit
