#include "live_region.hpp"

#include <QApplication>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

RegionSlot::RegionSlot(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  hide();  // empty until it shows a value
}

void RegionSlot::replace(const std::function<void(QVBoxLayout&)>& build) {
  QWidget* focus = QApplication::focusWidget();
  const bool hadFocus = focus && page_ && page_->isAncestorOf(focus);
  const QString focusedName = hadFocus ? focus->objectName() : QString();
  const bool byKeyboard = hadFocus && kit::hasKeyboardFocus(focus);
  QWidget* old = page_;
  page_ = new QWidget(this);
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing_);
  build(*column);
  if (column->count() == 0) {
    delete page_;
    page_ = nullptr;
  } else {
    layout()->addWidget(page_);
    page_->show();
  }
  setVisible(page_ != nullptr);
  if (hadFocus) {
    // Before the old widgets go: hiding the one with the keyboard would first hand it to the next control.
    QWidget* again = page_ && !focusedName.isEmpty() ? page_->findChild<QWidget*>(focusedName) : nullptr;
    if (!again && fallback_) again = fallback_();
    if (again) kit::moveFocus(again, byKeyboard);
  }
  if (old) {
    // Later: a control of the old widgets may still be inside its own signal (a confirmation's event loop).
    old->hide();
    old->deleteLater();
  }
}

}  // namespace quorvel_app::settings_views
