#pragma once
// The diagnosis' drop zone: takes dropped files and folders and hands their paths on.

#include <QLabel>

#include <functional>
#include <string>
#include <vector>

namespace quorvel_app::settings_views {

class DropZone : public QLabel {
public:
    DropZone(const QString& text, std::function<bool(const std::vector<std::string>&)> dropped, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool on);
    std::function<bool(const std::vector<std::string>&)> dropped_;
};

}  // namespace quorvel_app::settings_views
