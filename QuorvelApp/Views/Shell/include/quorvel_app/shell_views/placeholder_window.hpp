#pragma once
// A plain window for a route whose real window is not built yet, or cannot show: the route's title, size and
// identifier, and a short note.

#include <QWidget>

#include <string>
#include <vector>

#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::shell_views {

// A router window over any QWidget: the router's window rules (front, close, report) for a top-level widget.
class RoutedWidgetWindow : public RouterWindow {
 public:
  RoutedWidgetWindow(std::unique_ptr<QWidget> widget, WindowRouter& router);
  ~RoutedWidgetWindow() override;

  void bringToFront() override;
  void center() override;
  bool isVisible() const override;
  void close() override;
  void closeDetached() override;
  void performClose() override;

  QWidget& widget() { return *widget_; }

 private:
  class CloseWatcher;
  std::unique_ptr<QWidget> widget_;
  std::unique_ptr<CloseWatcher> watcher_;
};

// A plain window in place of a route's window: the route's title, size and identifier from its `WindowSpec`,
// and below the title the lines given (why the window cannot show, what the user can do instead).
std::unique_ptr<RouterWindow> makeNoticeWindow(AppWindow route, const WindowRequest& request, WindowRouter& router,
                                               const std::vector<std::string>& lines);

// The placeholder of a route whose window is not built: the notice that it is not there yet.
std::unique_ptr<RouterWindow> makePlaceholderWindow(AppWindow route, const WindowRequest& request,
                                                    WindowRouter& router);

}  // namespace quorvel_app::shell_views
