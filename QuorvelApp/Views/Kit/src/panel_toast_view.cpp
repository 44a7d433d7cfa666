/*
 * Shows a short text in a capsule inside its own top-level window, placed from the mouse position
 * and the screens. ToastPanel owns the window, and PanelToastView draws the capsule and hands its
 * hiding to lifetime_. Showing runs in order: set the text, measure and place, start the lifetime,
 * then raise the window. Once the toast has hidden, the after-hide callback hides the window as
 * well.
 */
#include "quorvel_app/kit/panel_toast_view.hpp"

#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "follow_theme.hpp"
#include "paint_helpers.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/kit/toast_placement.hpp"

namespace quorvel_app::kit {
namespace {

ScreenRect toScreenRect(const QRect& rect) {
  return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

// Pairs the whole screen with the part left over by system bars and docks.
ScreenArea areaOf(const QScreen& screen) {
  return {toScreenRect(screen.geometry()), toScreenRect(screen.availableGeometry())};
}

}  // namespace

PanelToastView::PanelToastView(Timers& timers, QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(this)),
      lifetime_(
          timers, [this] { hide(); },
          [this] {
            // The member is read when the callback runs, so setAfterHide can supply it after
            // construction; an empty one is skipped.
            if (afterHide_) afterHide_();
          }) {
  const auto& theme = Theme::shared();
  setObjectName("toast");
  setAccessibleName("toast");
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignCenter);
  label_->setFont(theme.font("body", FontWeight::medium));
  detail::followTheme(this, [this] { detail::setTextColor(label_, ColorName::textOnAccent); });
  setAttribute(Qt::WA_TranslucentBackground);
  // An explicitly hidden child stays hidden when its window is shown, until showText shows it.
  hide();
}

QSize PanelToastView::fittingSize() const {
  const auto& theme = Theme::shared();
  const QSize label = detail::naturalTextSize(label_->font(), label_->text());
  // The padding is doubled before the fraction is cut: a space of 4.5 adds 9 points, not 8.
  return QSize(label.width() + static_cast<int>(2 * theme.space("s4")),
               label.height() + static_cast<int>(2 * theme.space("s2")));
}

std::int64_t PanelToastView::showText(const QString& text) {
  label_->setText(text);
  setAccessibleDescription(text);
  show();
  update();
  return lifetime_.shown();
}

QString PanelToastView::text() const { return label_->text(); }

void PanelToastView::setAfterHide(std::function<void()> afterHide) { afterHide_ = std::move(afterHide); }

void PanelToastView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  detail::fillCapsule(painter, rect(), Theme::shared().color(ColorName::successSolid));
}

void PanelToastView::resizeEvent(QResizeEvent*) {
  // Rounds the height up as naturalTextSize does, then centres the label: a 20-point text in a
  // 36-point capsule starts at 8.
  const int h = static_cast<int>(std::ceil(QFontMetricsF(label_->font()).height()));
  label_->setGeometry(0, (height() - h) / 2, width(), h);
}

// Outside the window manager's stacking, so it shows on every workspace and over full-screen windows; it never
// takes focus and lets clicks through.
constexpr Qt::WindowFlags kToastPanelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus |
                                             Qt::WindowTransparentForInput;

// toast_ takes window_ as its parent, so window_ has to be initialised first.
ToastPanel::ToastPanel(Timers& timers)
    : window_(new QWidget(nullptr, kToastPanelFlags)), toast_(new PanelToastView(timers, window_)) {
  window_->setObjectName("toastPanel");
  window_->setAttribute(Qt::WA_TranslucentBackground);
  window_->setAttribute(Qt::WA_ShowWithoutActivating);
  window_->setAttribute(Qt::WA_TransparentForMouseEvents);
  window_->setFocusPolicy(Qt::NoFocus);
  // The panel leaves the screen once the toast of the last show has hidden.
  toast_->setAfterHide([this] { window_->hide(); });
}

// The window has no parent to delete it; deleting it also deletes toast_, its child.
ToastPanel::~ToastPanel() { delete window_; }

void ToastPanel::show(const QString& text) {
  // placeUnderMouse measures the label, so the new text must be in place first. Otherwise the
  // window would get the size of the previous text.
  toast_->label()->setText(text);
  placeUnderMouse();
  toast_->showText(text);
  window_->show();
  window_->raise();
}

void ToastPanel::placeUnderMouse() {
  const QSize size = toast_->fittingSize();
  const QPoint mouse = QCursor::pos();
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(areaOf(*screen));
  // Stays empty when the system reports no primary screen.
  std::optional<ScreenArea> mainScreen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) mainScreen = areaOf(*primary);
  const auto frame = toastFrame(size.width(), size.height(), mouse.x(), mouse.y(), screens, mainScreen,
                                Theme::shared().tokens().launcher().topFraction);
  // Without a frame, both widgets keep their present geometry.
  if (!frame) return;
  window_->setGeometry(static_cast<int>(std::lround(frame->x)), static_cast<int>(std::lround(frame->y)), size.width(),
                       size.height());
  // The toast's position is relative to the window, so it starts at 0, 0 and covers the window
  // entirely.
  toast_->setGeometry(0, 0, size.width(), size.height());
}

}  // namespace quorvel_app::kit
