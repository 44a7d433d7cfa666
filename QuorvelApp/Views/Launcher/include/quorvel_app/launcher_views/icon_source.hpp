#pragma once
// Where the result rows get their icons: a cache that answers at once, and loading off the main thread that
// answers later on the main thread. Nothing here ever waits on a file.

#include <functional>
#include <optional>
#include <string>

#include <QPixmap>

namespace quorvel_app::launcher_views {

class IconSource {
 public:
  virtual ~IconSource() = default;
  virtual std::optional<QPixmap> cached(const std::string& path) const = 0;
  // Loads the icon in the background; `done` runs on the main thread (not at all when nothing could be read).
  virtual void load(const std::string& path, std::function<void(const QPixmap&)> done) = 0;
};

}  // namespace quorvel_app::launcher_views
