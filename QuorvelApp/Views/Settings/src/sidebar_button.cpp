#include "sidebar_button.hpp"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {
namespace {

using kit::ColorName;
using kit::FontWeight;
using settings::SettingsPane;

constexpr double kStroke = 1.3;

// The pane's symbol, drawn in `color` inside a square of `edge` points at `origin`.
void drawSymbol(QPainter& painter, SettingsPane pane, QPointF origin, double edge, const QColor& color) {
    painter.save();
    painter.translate(origin);
    painter.scale(edge / 16.0, edge / 16.0);  // drawn on a 16-point grid
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (pane) {
        case SettingsPane::general: {  // gearshape
            for (int i = 0; i < 8; ++i) {
                const double angle = i * M_PI / 4;
                painter.drawLine(QPointF(8 + 4.6 * std::cos(angle), 8 + 4.6 * std::sin(angle)),
                                 QPointF(8 + 6.8 * std::cos(angle), 8 + 6.8 * std::sin(angle)));
            }
            painter.drawEllipse(QPointF(8, 8), 4.6, 4.6);
            painter.drawEllipse(QPointF(8, 8), 1.8, 1.8);
            break;
        }
        case SettingsPane::appearance: {  // paintpalette
            QPainterPath palette;
            palette.moveTo(8, 1.5);
            palette.cubicTo(3.5, 1.5, 1.5, 4.8, 1.5, 8);
            palette.cubicTo(1.5, 11.6, 4.2, 14.5, 7.6, 14.5);
            palette.cubicTo(9.2, 14.5, 9.4, 13.2, 8.8, 12.2);
            palette.cubicTo(8.1, 11.0, 8.8, 10, 10.2, 10);
            palette.cubicTo(12.8, 10, 14.5, 9.4, 14.5, 7.2);
            palette.cubicTo(14.5, 3.8, 11.6, 1.5, 8, 1.5);
            painter.drawPath(palette);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (QPointF dot : {QPointF(4.8, 7.2), QPointF(6.8, 4.4), QPointF(10.2, 4.6)}) painter.drawEllipse(dot, 1.1, 1.1);
            break;
        }
        case SettingsPane::apps:  // square.grid.2x2
            for (QPointF corner : {QPointF(2, 2), QPointF(9, 2), QPointF(2, 9), QPointF(9, 9)}) {
                painter.drawRoundedRect(QRectF(corner, QSizeF(5, 5)), 1.2, 1.2);
            }
            break;
        case SettingsPane::data:  // externaldrive
            painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
            painter.drawLine(QPointF(1.5, 8.5), QPointF(14.5, 8.5));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(12, 10), 0.8, 0.8);
            break;
        case SettingsPane::about:  // info.circle
            painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawEllipse(QPointF(8, 4.8), 0.9, 0.9);
            break;
    }
    painter.restore();
}

int symbolEdge() { return kit::space("s4"); }

}  // namespace

SidebarButton::SidebarButton(SettingsPane pane, QWidget* parent) : QAbstractButton(parent), pane_(pane) {
    setText(kit::qs(settings::title(pane)));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelected(false);
    QObject::connect(&kit::Theme::shared(), &kit::Theme::changed, this, [this] { update(); });
}

void SidebarButton::setSelected(bool selected) {
    selected_ = selected;
    setFont(kit::font("body", selected ? FontWeight::semibold : FontWeight::regular));
    update();
}

QSize SidebarButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int across = kit::space("s2");
    const int down = kit::space("s1") + 2;
    return {across + symbolEdge() + kit::space("s2") + metrics.horizontalAdvance(text()) + across,
            std::max(metrics.height(), symbolEdge()) + 2 * down};
}

void SidebarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int radius = kit::radius("sm");
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::color(ColorName::rowSelected));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    } else if (underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::color(ColorName::surface2));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(kit::color(ColorName::focusRing), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    const QColor color = kit::color(selected_ ? ColorName::accent : ColorName::text);
    const int left = kit::space("s2");
    const int edge = symbolEdge();
    drawSymbol(painter, pane_, QPointF(left, (height() - edge) / 2.0), edge, color);
    painter.setPen(color);
    painter.setFont(font());
    const int textLeft = left + edge + kit::space("s2");
    painter.drawText(QRect(textLeft, 0, width() - textLeft - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace quorvel_app::settings_views
