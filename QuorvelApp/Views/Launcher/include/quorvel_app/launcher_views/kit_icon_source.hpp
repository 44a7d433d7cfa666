#pragma once
// The rows' icons from the kit's icon provider (read off the main thread into its shared cache).

#include "quorvel_app/kit/icon_provider.hpp"
#include "quorvel_app/launcher_views/icon_source.hpp"

namespace quorvel_app::launcher_views {

class KitIconSource : public IconSource {
 public:
  explicit KitIconSource(kit::IconProvider& provider) : provider_(provider) {}
  std::optional<QPixmap> cached(const std::string& path) const override {
    if (auto image = provider_.cached(path)) return QPixmap::fromImage(*image);
    return std::nullopt;
  }
  void load(const std::string& path, std::function<void(const QPixmap&)> done) override {
    provider_.load(path, [done = std::move(done)](const QImage& image) { done(QPixmap::fromImage(image)); });
  }

 private:
  kit::IconProvider& provider_;
};

}  // namespace quorvel_app::launcher_views
