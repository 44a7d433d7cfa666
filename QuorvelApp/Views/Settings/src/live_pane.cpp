#include "live_pane.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalBlocker>
#include <QTimer>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

Region::Region(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hide();  // empty until it has a shape
}

bool Region::reshape(const QString& shape, const std::function<void(QVBoxLayout&)>& build) {
    if (shape == shape_) return false;
    shape_ = shape;
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && page_ && page_->isAncestorOf(focus);
    const QString focusedName = hadFocus ? focus->objectName() : QString();
    const bool byKeyboard = hadFocus && kit::hasKeyboardFocus(focus);
    QWidget* old = page_;
    page_ = nullptr;
    setVisible(!shape.isEmpty());
    if (!shape.isEmpty()) {
        page_ = new QWidget(this);
        auto* column = new QVBoxLayout(page_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(spacing_);
        build(*column);
        layout()->addWidget(page_);
        page_->show();
        // Before the old widgets go: hiding the one with the keyboard would first hand it to the next control.
        QWidget* again = focusedName.isEmpty() ? nullptr : page_->findChild<QWidget*>(focusedName);
        if (again) kit::moveFocus(again, byKeyboard);
    }
    if (old) {
        // Later: a control of the old widgets may still be inside its own signal (a confirmation's event loop).
        old->hide();
        old->deleteLater();
    }
    return true;
}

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
