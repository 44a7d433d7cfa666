#pragma once
// The panel's content view: it takes local files dragged onto the launcher, counts them in an overlay while
// they hover, and hands their paths on when they are dropped.

#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

#include "quorvel_app/launcher_views/launcher_style.hpp"

class QMimeData;

namespace quorvel_app::launcher_views {

// The local file paths of a drag, in order; links and text give none.
std::vector<std::string> droppedFilePaths(const QMimeData* mime);

// "松开鼠标，添加 N 个项目".
QString dropOverlayText(std::size_t count);

class DropOverlayView : public QWidget {
  Q_OBJECT
 public:
  explicit DropOverlayView(QWidget* parent = nullptr);
  void applyStyle(const LauncherStyle& style);
  void setCount(std::size_t count);
  QLabel* label() const { return label_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  LauncherStyle style_;
};

class DropTargetView : public QWidget {
  Q_OBJECT
 public:
  explicit DropTargetView(QWidget* parent = nullptr);

  void applyStyle(const LauncherStyle& style) { overlay_->applyStyle(style); }
  DropOverlayView* overlay() const { return overlay_; }
  std::function<void(const std::vector<std::string>&)> onDrop;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  DropOverlayView* overlay_;
};

}  // namespace quorvel_app::launcher_views
