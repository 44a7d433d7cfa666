#include "drop_zone.hpp"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

#include "quorvel_app/kit/controls.hpp"

namespace quorvel_app::settings_views {

DropZone::DropZone(const QString& text, std::function<bool(const std::vector<std::string>&)> dropped, QWidget* parent)
    : QLabel(text, parent), dropped_(std::move(dropped)) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFont(kit::font("caption"));
    setMinimumHeight(44);
    setAcceptDrops(true);
    kit::identify(this, "settings.diagnose.drop");
    setAccessibleName(text);
    setTargeted(false);
}

void DropZone::setTargeted(bool on) {
    setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px dashed %2; border-radius: %3px; }")
                      .arg(kit::color(kit::ColorName::text2).name(), kit::color(on ? kit::ColorName::accent : kit::ColorName::border).name())
                      .arg(kit::radius("sm")));
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasUrls()) return;
    setTargeted(true);
    event->acceptProposedAction();
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    QLabel::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
    setTargeted(false);
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    if (dropped_ && dropped_(paths)) event->acceptProposedAction();
}

}  // namespace quorvel_app::settings_views
