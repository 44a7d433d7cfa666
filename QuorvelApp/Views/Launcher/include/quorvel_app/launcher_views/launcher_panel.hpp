#pragma once
// The launcher's borderless floating window: a frameless tool window on top of the others that takes the
// keyboard when shown and reports losing activation (the panel's resign-key).

#include <functional>

#include <QWidget>

namespace quorvel_app::launcher_views {

class LauncherPanel : public QWidget {
  Q_OBJECT
 public:
  explicit LauncherPanel(QWidget* parent = nullptr);

  std::function<void()> onDeactivate;
  std::function<void()> onPaletteChange;

  // The panel can be moved by dragging its background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace quorvel_app::launcher_views
