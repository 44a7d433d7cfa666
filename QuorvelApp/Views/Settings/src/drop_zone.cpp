/*
 * A label that takes dropped files and hands their local paths to a callback. Entering with URLs
 * turns on the highlight, and leaving or dropping turns it off; painting reads that flag to choose
 * the outline's colour. The callback's answer decides whether the drop is accepted.
 */
#include "drop_zone.hpp"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

DropZone::DropZone(const QString& text, std::function<bool(const std::vector<std::string>&)> dropped, QWidget* parent)
    : QLabel(text, parent), dropped_(std::move(dropped)) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignCenter);
  setFont(kit::font("caption"));
  kit::setTextColor(this, kit::ColorName::text2);
  setMinimumHeight(44);
  setAcceptDrops(true);
  kit::identify(this, "settings.diagnose.drop");
  setAccessibleName(text);
  // The outline's colour is read when painting: a change of look repaints it.
  QObject::connect(&kit::Theme::shared(), &kit::Theme::changed, this, [this] { update(); });
}

void DropZone::setTargeted(bool on) {
  targeted_ = on;
  update();
}

void DropZone::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen outline(kit::color(targeted_ ? kit::ColorName::accent : kit::ColorName::border), 1, Qt::DashLine);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    const double radius = kit::radius("sm");
    // The half-pixel inset keeps the one-pixel line inside the widget: at a width of 100 its
    // centre runs from 0.5 to 99.5, so the stroke covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
  QLabel::paintEvent(event);
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt sends no drop for this drag, so data without URLs never reaches
  // dropEvent().
  if (!event->mimeData()->hasUrls()) return;
  setTargeted(true);
  event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  setTargeted(false);
  QLabel::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
  // A drop is not followed by a leave event, so the highlight is cleared here too.
  setTargeted(false);
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  // Web URLs pass the check on entry but are filtered out above, so the callback can receive an
  // empty list and must cope with it.
  if (dropped_ && dropped_(paths)) event->acceptProposedAction();
}

}  // namespace quorvel_app::settings_views
