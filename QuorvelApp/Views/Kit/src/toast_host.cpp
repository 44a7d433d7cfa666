/*
 * Lays the content out over the whole host and floats a capsule with the model's message above its
 * lower edge. The host hooks itself into the model's onChange; each call leads to sync(), which
 * updates the label, places the capsule and fades it in or out. The capsule is in no layout, so
 * placeToast() sets its geometry both when a message comes and when the host is resized.
 */
#include "quorvel_app/kit/toast_host.hpp"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"

namespace quorvel_app::kit {
namespace {

constexpr int kMillisecondsPerSecond = 1000;

// The capsule behind the message.
class ToastCapsule : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    detail::fillCapsule(painter, rect(), Theme::shared().color(ColorName::successSolid));
  }
};

}  // namespace

ToastHost::ToastHost(ToastModel& model, const QString& identifier, QWidget* content, QWidget* parent)
    : QWidget(parent), model_(model), content_(content), toast_(new ToastCapsule(this)), label_(new QLabel(toast_)) {
  const auto& theme = Theme::shared();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);

  identify(toast_, identifier);
  // The capsule lies over the content, so clicks on it have to pass through to what is below.
  toast_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  label_->setFont(theme.font("body", FontWeight::medium));
  detail::followTheme(toast_, [this] { detail::setTextColor(label_, ColorName::textOnAccent); });
  auto* inner = new QVBoxLayout(toast_);
  const int s4 = static_cast<int>(theme.space("s4"));
  const int s2 = static_cast<int>(theme.space("s2"));
  inner->setContentsMargins(s4, s2, s4, s2);
  inner->addWidget(label_);
  opacity_ = new QGraphicsOpacityEffect(toast_);
  toast_->setGraphicsEffect(opacity_);
  toast_->hide();

  // The callback found here is kept and called first, so an earlier listener goes on working.
  previousOnChange_ = model_.onChange;
  model_.onChange = [this] {
    if (previousOnChange_) previousOnChange_();
    sync();
  };
  sync();
}

// Puts back the callback found at construction, so the model has to outlive the host, and several
// hosts on one model have to be destroyed in the reverse order of their creation.
ToastHost::~ToastHost() { model_.onChange = previousOnChange_; }

void ToastHost::sync() {
  const auto& message = model_.message();
  // The theme gives seconds and Qt wants milliseconds: 0.15 becomes 150.
  const int duration = static_cast<int>(std::lround(Theme::shared().motion("fast") * kMillisecondsPerSecond));
  auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
  fade->setDuration(duration);
  fade->setEasingCurve(QEasingCurve::InOutQuad);
  if (message) {
    label_->setText(QString::fromStdString(*message));
    toast_->setAccessibleDescription(label_->text());
    const bool wasShown = toast_->isVisibleTo(this);
    placeToast();
    toast_->raise();
    toast_->show();
    // A message that replaces a visible one goes on from the present opacity, also in the middle
    // of a fade-out, instead of flashing from zero.
    fade->setStartValue(wasShown ? opacity_->opacity() : 0.0);
    fade->setEndValue(1.0);
  } else {
    fade->setStartValue(opacity_->opacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, toast_, [this] {
      // A new message may have come during the fade; then the capsule has to stay.
      if (!model_.message()) toast_->hide();
    });
  }
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastHost::placeToast() {
  const QSize size = toast_->sizeHint();
  const int bottom = static_cast<int>(Theme::shared().space("s5"));
  // Centred across: a capsule 100 wide in a host 400 wide starts at 150.
  toast_->setGeometry((width() - size.width()) / 2, height() - bottom - size.height(), size.width(), size.height());
}

void ToastHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeToast();
}

}  // namespace quorvel_app::kit
