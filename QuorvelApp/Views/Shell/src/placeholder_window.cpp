/*
 * Wraps a QWidget as a window the router can manage, and builds plain windows of centred text from
 * a route's spec. A close, whether the user's or the program's, arrives as a QEvent::Close that
 * CloseWatcher sees before the widget does. The three closing methods differ only in the mode they
 * set just before calling widget_->close(): the router may refuse the close, is merely told of it,
 * or hears nothing. The notice and placeholder builders both end by handing their finished widget
 * to a RoutedWidgetWindow.
 */
#include "quorvel_app/shell_views/placeholder_window.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "quorvel_app/kit/label.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/shell_views/application_windows.hpp"
#include "quorvel_app/shell_views/shell_view_texts.hpp"

namespace quorvel_app::shell_views {

// Routes the widget's close events through the router's window delegate.
class RoutedWidgetWindow::CloseWatcher : public QObject {
 public:
  CloseWatcher(RoutedWidgetWindow& window, WindowRouter& router) : window_(window), router_(router) {}

  enum class Mode { user, plain, detached };
  Mode mode = Mode::user;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    // The mode is taken and reset before the router is called, so it covers one close event only.
    // The next click on the title bar's button counts as the user's again.
    const Mode closing = mode;
    mode = Mode::user;
    if (closing == Mode::detached) return false;
    // A refusal returns true, which keeps the event from the widget, so the window stays open and
    // windowWillClose is not sent.
    if (closing == Mode::user && !router_.windowShouldClose(window_)) {
      event->ignore();
      return true;
    }
    router_.windowWillClose(window_);
    return false;
  }

 private:
  RoutedWidgetWindow& window_;
  WindowRouter& router_;
};

RoutedWidgetWindow::RoutedWidgetWindow(std::unique_ptr<QWidget> widget, WindowRouter& router)
    : widget_(std::move(widget)), watcher_(std::make_unique<CloseWatcher>(*this, router)) {
  widget_->installEventFilter(watcher_.get());
}

// The filter comes off before the members are destroyed, so no late event reaches the watcher.
RoutedWidgetWindow::~RoutedWidgetWindow() { widget_->removeEventFilter(watcher_.get()); }

void RoutedWidgetWindow::bringToFront() { bringWindowToFront(*widget_); }

void RoutedWidgetWindow::center() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // frameGeometry includes the title bar and borders, and move() places that outer frame, so the
  // whole window is centred within the area that panels and docks leave free.
  QRect frame = widget_->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  widget_->move(frame.topLeft());
}

bool RoutedWidgetWindow::isVisible() const { return widget_->isVisible(); }

void RoutedWidgetWindow::close() {
  watcher_->mode = CloseWatcher::Mode::plain;
  widget_->close();
}

void RoutedWidgetWindow::closeDetached() {
  watcher_->mode = CloseWatcher::Mode::detached;
  widget_->close();
}

void RoutedWidgetWindow::performClose() {
  watcher_->mode = CloseWatcher::Mode::user;
  widget_->close();
}

std::unique_ptr<RouterWindow> makeNoticeWindow(AppWindow route, const WindowRequest& request, WindowRouter& router,
                                               const std::vector<std::string>& lines) {
  const WindowSpec spec = windowSpec(route, request);
  auto widget = std::make_unique<QWidget>();
  widget->setWindowTitle(QString::fromStdString(spec.title));
  widget->setObjectName(QString::fromStdString(spec.identifier));
  widget->setAccessibleName(QString::fromStdString(spec.identifier));
  // A spec with a zero or negative side leaves the size to Qt and the layout.
  if (spec.width > 0 && spec.height > 0) widget->resize(spec.width, spec.height);
  auto* layout = new QVBoxLayout(widget.get());
  const int margin = 2 * kit::space("s6");
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(kit::space("s2"));
  const auto addLine = [&](QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  };
  layout->addStretch();
  addLine(kit::paragraph(kit::qs(spec.title), "title", kit::FontWeight::semibold));
  for (const auto& line : lines)
    addLine(kit::paragraph(kit::qs(line), "body", kit::FontWeight::regular, kit::ColorName::text2));
  layout->addStretch();
  return std::make_unique<RoutedWidgetWindow>(std::move(widget), router);
}

std::unique_ptr<RouterWindow> makePlaceholderWindow(AppWindow route, const WindowRequest& request,
                                                    WindowRouter& router) {
  return makeNoticeWindow(route, request, router, {std::string(texts::placeholderNote)});
}

}  // namespace quorvel_app::shell_views
