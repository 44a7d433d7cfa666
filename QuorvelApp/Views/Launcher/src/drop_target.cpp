/*
 * Accepts drags that carry at least one local file and covers the view with a counting overlay
 * until the drag leaves or is dropped. Entering and dropping use the same path filter, so the
 * count and the paths given to onDrop follow one rule.
 */
#include "quorvel_app/launcher_views/drop_target.hpp"
#include "quorvel_app/kit/metrics.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "quorvel_app/launcher/launcher_texts.hpp"

namespace quorvel_app::launcher_views {

std::vector<std::string> droppedFilePaths(const QMimeData* mime) {
  std::vector<std::string> out;
  if (!mime || !mime->hasUrls()) return out;
  for (const QUrl& url : mime->urls()) {
    // Two files and a web link give two paths, so the overlay counts 2, not 3.
    if (url.isLocalFile()) out.push_back(url.toLocalFile().toStdString());
  }
  return out;
}

QString dropOverlayText(std::size_t count) {
  return kit::qs(launcher::texts::dropOverlayPrefix) + QString::number(count) +
         kit::qs(launcher::texts::dropOverlaySuffix);
}

DropOverlayView::DropOverlayView(QWidget* parent) : QWidget(parent) {
  setObjectName("launcher.dropOverlay");
  // The overlay covers the whole view, so the pointer has to pass through to what lies beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  hide();
}

void DropOverlayView::applyStyle(const LauncherStyle& style) {
  style_ = style;
  label_->setFont(style.sectionSemibold);
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, style.accent);
  label_->setPalette(p);
}

void DropOverlayView::setCount(std::size_t count) {
  label_->setText(dropOverlayText(count));
  setAccessibleDescription(label_->text());
}

void DropOverlayView::resizeEvent(QResizeEvent*) {
  const int h = label_->sizeHint().height();
  // Centres the label by height: in a view 400 high, a label 20 high starts at 190.
  label_->setGeometry(0, (height() - h) / 2, width(), h);
}

void DropOverlayView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The pen is 2 wide and centred on the path, so it reaches 1 outwards; the inset of 2 keeps the
  // border from being clipped at the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  const double radius = style_.metrics.cornerRadius;
  path.addRoundedRect(r, radius, radius);
  QColor fill = style_.surface;
  fill.setAlphaF(0.94f);
  p.fillPath(path, fill);
  QPen pen(style_.accent, 2);
  pen.setDashPattern({3, 2});  // 6 pt drawn, 4 pt gap, in units of the 2 pt width
  p.setPen(pen);
  p.drawPath(path);
}

DropTargetView::DropTargetView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
  overlay_ = new DropOverlayView(this);
}

void DropTargetView::dragEnterEvent(QDragEnterEvent* event) {
  const auto paths = droppedFilePaths(event->mimeData());
  if (paths.empty()) {
    event->ignore();
    return;
  }
  overlay_->setCount(paths.size());
  overlay_->setGeometry(rect());
  // Sibling widgets created after the overlay stack above it, so it is brought to the front on
  // each entry.
  overlay_->raise();
  overlay_->show();
  // Asks for a copy even if the source proposes a move, so the source has no reason to remove the
  // original files.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DropTargetView::dragLeaveEvent(QDragLeaveEvent*) { overlay_->hide(); }

void DropTargetView::dropEvent(QDropEvent* event) {
  // A drop isn't followed by a leave event, so the overlay is hidden here, before the early return
  // for a drop without files.
  overlay_->hide();
  const auto paths = droppedFilePaths(event->mimeData());
  if (paths.empty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Runs last, when the overlay is hidden and the event already accepted.
  if (onDrop) onDrop(paths);
}

void DropTargetView::resizeEvent(QResizeEvent*) {
  // A hidden overlay can be skipped because dragEnterEvent() sets its geometry before showing it.
  if (overlay_->isVisible()) overlay_->setGeometry(rect());
}

}  // namespace quorvel_app::launcher_views
