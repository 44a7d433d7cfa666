#include "quorvel_app/launcher_views/info_bar.hpp"

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/launcher/launcher_texts.hpp"

namespace quorvel_app::launcher_views {

namespace {
constexpr int kButtonWidth = 56;
constexpr int kButtonHeight = 24;
}  // namespace

InfoBarView::InfoBarView(QWidget* parent) : QWidget(parent) {
  setObjectName("launcher.infobar");
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  close_ = new QPushButton(QString::fromUtf8(launcher::texts::infoBarClose.data(),
                                             static_cast<int>(launcher::texts::infoBarClose.size())),
                           this);
  close_->setObjectName("launcher.infobar.close");
  close_->setAccessibleName("launcher.infobar.close");
  close_->setFlat(true);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setFocusPolicy(Qt::NoFocus);  // a click on it leaves the keyboard with the search field
  connect(close_, &QPushButton::clicked, this, [this] {
    if (onClose) onClose();
  });
  hide();
}

void InfoBarView::applyStyle(const LauncherStyle& style) {
  style_ = style;
  label_->setFont(style.bodyFont);
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, style.dangerFg);
  label_->setPalette(p);
  close_->setFont(style.bodyFont);
  QPalette b = close_->palette();
  b.setColor(QPalette::ButtonText, style.dangerFg);
  close_->setPalette(b);
  update();
}

void InfoBarView::setMessage(const QString& message) {
  full_ = message;
  setAccessibleDescription(message);
  elide();
}

void InfoBarView::elide() {
  label_->setText(label_->fontMetrics().elidedText(full_, Qt::ElideRight, label_->width()));
}

void InfoBarView::resizeEvent(QResizeEvent*) {
  const int s3 = static_cast<int>(style_.metrics.s3);
  const int w = width();
  close_->setGeometry(w - kButtonWidth - s3, 6, kButtonWidth, kButtonHeight);
  label_->setGeometry(s3, 9, std::max(0, w - kButtonWidth - 3 * s3), 18);
  elide();
}

void InfoBarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(rect(), style_.radiusMd, style_.radiusMd);
  p.fillPath(path, style_.dangerBg);
}

}  // namespace quorvel_app::launcher_views
