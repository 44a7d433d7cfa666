#include "quorvel_app/launcher_views/info_bar.hpp"

#include <QPainter>
#include <QPainterPath>

#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/launcher/launcher_texts.hpp"

namespace quorvel_app::launcher_views {

InfoBarView::InfoBarView(QWidget* parent) : QWidget(parent) {
  setObjectName("launcher.infobar");
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);
  close_ = new kit::LinkButton(kit::qs(launcher::texts::infoBarClose), kit::ColorName::dangerFg, this);
  // A screen reader says what the button shows; its identifier stays the object name.
  kit::identify(close_, "launcher.infobar.close");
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
  // The panel's look is the launcher's own, which may differ from the windows'.
  close_->setAppearance(style.appearance);
  update();
}

void InfoBarView::setMessage(const QString& message) {
  full_ = message;
  setAccessibleDescription(message);
  elide();
}

void InfoBarView::elide() { label_->setText(label_->fontMetrics().elidedText(full_, Qt::ElideRight, label_->width())); }

void InfoBarView::resizeEvent(QResizeEvent*) {
  const int s3 = static_cast<int>(style_.metrics.s3);
  const int w = width();
  const QSize button = close_->sizeHint();
  close_->setGeometry(w - button.width() - s3, (height() - button.height()) / 2, button.width(), button.height());
  label_->setGeometry(s3, 9, std::max(0, w - button.width() - 3 * s3), 18);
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
