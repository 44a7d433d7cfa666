#pragma once
// Opening a file or folder with the desktop's own tool, xdg-open, under the rule the engine's opens follow: an exit
// other than 0 (no handler: "no method available") or no tool at all is a refusal; a tool still running after
// 10 s has handed the item to its application.

#include <QString>

#include <functional>

namespace quorvel_app::review_views {

// Returns at once; `done` runs once on the main thread with whether the desktop opened `target`.
void openWithDesktop(const QString& target, std::function<void(bool opened)> done);

}  // namespace quorvel_app::review_views
