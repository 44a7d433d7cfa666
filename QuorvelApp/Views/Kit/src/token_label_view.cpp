/*
 * Shows a short text in one of three styles, with a child label for the text and this widget
 * painting what lies behind it. The style is fixed at construction; lookFor() turns it into font
 * role, weight and colour, which applyStyle() puts on the label through followTheme. paintEvent()
 * chooses the background by the same style, so a new style needs a case in both places.
 */
#include "quorvel_app/kit/token_label_view.hpp"

#include <cmath>

#include <QLabel>
#include <QPainter>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

// Half a pixel in, the outline of width 1 fills whole pixels and stays inside the widget.
constexpr double kHintInset = 0.5;
constexpr double kHintFillAlpha = 0.08;
constexpr double kHintStrokeAlpha = 0.28;

struct LabelLook {
  const char* role;
  FontWeight weight;
  ColorName color;
};

LabelLook lookFor(TokenLabelView::Style style) {
  switch (style) {
    case TokenLabelView::Style::rowShortcut: return {"caption", FontWeight::medium, ColorName::text3};
    case TokenLabelView::Style::accentBadge: return {"micro", FontWeight::semibold, ColorName::accent};
    case TokenLabelView::Style::actionHint: return {"caption", FontWeight::medium, ColorName::text2};
  }
  return {"caption", FontWeight::medium, ColorName::text3};
}

}  // namespace

TokenLabelView::TokenLabelView(Style style, QWidget* parent)
    : QWidget(parent), style_(style), label_(new QLabel(this)) {
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  detail::followTheme(this, [this] { applyStyle(); });
}

QString TokenLabelView::text() const { return label_->text(); }

void TokenLabelView::setText(const QString& text) {
  label_->setText(text);
  // The text is painted by the child, so this widget needs the name itself for assistive tools.
  setAccessibleName(text);
  update();
}

int TokenLabelView::preferredWidth() const {
  const QFontMetricsF metrics(label_->font());
  // Rounded up so that the last letter is not cut: a text of 41.2 counts as 42, and the space s2
  // is added on both sides.
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(label_->text()))) +
         static_cast<int>(2 * Theme::shared().space("s2"));
}

void TokenLabelView::applyStyle() {
  const auto& theme = Theme::shared();
  const LabelLook look = lookFor(style_);
  label_->setFont(theme.font(look.role, look.weight));
  detail::setTextColor(label_, look.color);
}

void TokenLabelView::resizeEvent(QResizeEvent*) {
  const int h = static_cast<int>(std::ceil(QFontMetricsF(label_->font()).height()));
  // The label takes the full width and one line's height, set in the middle: height 24 and a line
  // of 15 give a top of 4, as the division drops the half.
  label_->setGeometry(0, (height() - h) / 2, width(), h);
}

void TokenLabelView::paintEvent(QPaintEvent*) {
  const auto& theme = Theme::shared();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  switch (style_) {
    // This style has no background; only the label shows.
    case Style::rowShortcut: break;
    case Style::accentBadge: detail::fillCapsule(painter, rect(), theme.color(ColorName::accentBg)); break;
    case Style::actionHint: {
      const QRectF box = QRectF(rect()).adjusted(kHintInset, kHintInset, -kHintInset, -kHintInset);
      const double radius = theme.radius("sm");
      // Fill and outline are thinned forms of the text colour, so they stand out from the
      // background in either look.
      QColor fill = theme.color(ColorName::text);
      fill.setAlphaF(static_cast<float>(kHintFillAlpha));
      QColor stroke = theme.color(ColorName::text);
      stroke.setAlphaF(static_cast<float>(kHintStrokeAlpha));
      painter.setBrush(fill);
      painter.setPen(QPen(stroke, 1));
      painter.drawRoundedRect(box, radius, radius);
      break;
    }
  }
}

}  // namespace quorvel_app::kit
