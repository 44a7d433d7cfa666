// The manager window's keyboard: Tab in reading order over the rebuilt sidebar, and the keyboard kept in the window
// when the control that had it goes away or is disabled under it.
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>

#include "command_list_view.hpp"
#include "manager_parts.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/manager_views/manager_view.hpp"

namespace quorvel_app::manager_views {

// Reading order: the toolbar, the sidebar's entries and account line, the batch bar, the list, then the editor.
// The sidebar's controls are rebuilt after the rest was made, so they are put back in their place each time.
void ManagerView::restoreTabOrder() {
  std::vector<QWidget*> chain{toolbarLast_};
  for (auto* entry : navEntries_) chain.push_back(entry);
  if (accountLine_) chain.push_back(accountLine_);
  chain.push_back(batchFirst_);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Hides and deletes the widgets of a rebuilt part; answers whether one of them had the keyboard, and how.
std::optional<bool> ManagerView::clearRebuilt(QLayout* layout) {
  std::optional<bool> focus;
  while (auto* item = layout->takeAt(0)) {
    if (auto* widget = item->widget()) {
      if (widget->hasFocus()) focus = kit::hasKeyboardFocus(widget);
      // Gone at once, though deleted later: nothing may find it by its name meanwhile.
      widget->hide();
      widget->setObjectName({});
      widget->deleteLater();
    }
    delete item;
  }
  return focus;
}

QWidget* ManagerView::keyboardHome() const { return list_->isHidden() ? static_cast<QWidget*>(search_) : list_; }

// A batch disables its bar while it runs, which would leave the keyboard nowhere: it waits on the list meanwhile.
void ManagerView::holdKeyboardForBatch() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !batchBar_->isAncestorOf(focus)) return;
  actor_ = focus;
  actorByKeyboard_ = kit::hasKeyboardFocus(focus);
  kit::moveFocus(keyboardHome(), actorByKeyboard_);
}

// ...and goes back to the control that acted, when that is still there to be used and the keyboard was not moved.
void ManagerView::returnKeyboardAfterBatch() {
  QPointer<QWidget> actor = actor_;
  actor_ = nullptr;
  if (!actor || !actor->isVisible() || !actor->isEnabled()) return;
  if (window()->focusWidget() != keyboardHome()) return;
  kit::moveFocus(actor, actorByKeyboard_);
}

void ManagerView::keepKeyboardSoon() {
  QMetaObject::invokeMethod(
      this, [this] { keepKeyboard(); }, Qt::QueuedConnection);
}

// A control that went away with the keyboard (the editor of a deleted command, the batch bar at the end of
// selection mode, a button disabled under it) leaves it with the list, so that it stays in the window. A page
// that takes the place of the keyboard's page hands it to whatever it shows, a text that takes no keys included.
void ManagerView::keepKeyboard() {
  if (!keyboardWasHere_) return;
  QWidget* focus = window()->focusWidget();
  if (focus && focus->isVisible() && focus->isEnabled() && focus->focusPolicy() != Qt::NoFocus) return;
  kit::moveFocus(keyboardHome(), lastByKeyboard_);
}

void ManagerView::noteFocus(QWidget* now) {
  if (!now || (now != window() && !window()->isAncestorOf(now))) return;
  keyboardWasHere_ = true;
  // Read once the focus events have told the control how it got the keyboard.
  QPointer<QWidget> control = now;
  QMetaObject::invokeMethod(
      this,
      [this, control] {
        if (control && control->hasFocus()) lastByKeyboard_ = kit::hasKeyboardFocus(control);
      },
      Qt::QueuedConnection);
}

}  // namespace quorvel_app::manager_views
