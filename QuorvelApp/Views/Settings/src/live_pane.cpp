#include "live_pane.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

LivePane::LivePane(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // The area itself is no stop of Tab: it has nothing to show for the keyboard, and its controls scroll into view
  // as Tab reaches them.
  setFocusPolicy(Qt::NoFocus);
}

void LivePane::setUp() {
  auto* content = new QWidget;
  Form form(content);
  build(form);
  static_cast<QVBoxLayout*>(content->layout())->addStretch();
  setWidget(content);
  refreshNow();
}

void LivePane::refreshLater() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void LivePane::refreshNow() {
  pending_ = false;
  if (!widget()) return;
  QPointer<QWidget> focused = QApplication::focusWidget();
  if (focused && !widget()->isAncestorOf(focused)) focused = nullptr;
  const bool byKeyboard = focused && kit::hasKeyboardFocus(focused);
  refresh();
  chainTabs();
  if (parked_ && parked_->isEnabled() && parked_->isVisibleTo(widget())) {
    if (QApplication::focusWidget() == parkedAt_.data()) kit::moveFocus(parked_, parkedByKeyboard_);
    parked_ = nullptr;
  }
  if (focused && !focused->isEnabled() && QApplication::focusWidget() != focused) {
    parked_ = focused;
    parkedAt_ = QApplication::focusWidget();
    parkedByKeyboard_ = byKeyboard;
  }
}

void LivePane::chainTabs() {
  // A region built again put its controls at the end of the window's chain; each control goes back after the
  // one drawn before it.
  QWidget* previous = nullptr;
  for (QWidget* control : widget()->findChildren<QWidget*>()) {
    if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(widget())) continue;
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

void showChecked(QAbstractButton* button, bool on) {
  if (button->isChecked() == on) return;
  const QSignalBlocker quiet(button);
  button->setChecked(on);
}

}  // namespace quorvel_app::settings_views
