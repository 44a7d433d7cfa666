#pragma once
// The diagnosis' drop zone: takes dropped files and folders and hands their paths on. A caption in text2 inside a
// dashed radius-sm outline in the border colour, accent while a drag that carries files is over it.

#include <QLabel>

#include <functional>
#include <string>
#include <vector>

namespace quorvel_app::settings_views {

class DropZone : public QLabel {
 public:
  DropZone(const QString& text, std::function<bool(const std::vector<std::string>&)> dropped,
           QWidget* parent = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setTargeted(bool on);
  std::function<bool(const std::vector<std::string>&)> dropped_;
  bool targeted_ = false;
};

}  // namespace quorvel_app::settings_views
