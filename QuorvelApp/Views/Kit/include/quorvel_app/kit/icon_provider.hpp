#pragma once
// File icons for the result rows, read and rendered off the main thread into a 256-entry cache. The caller looks
// the cache up first (cached) and asks for a load only on a miss; loads run one at a time in request order on
// the thread "quorvel.icons", store their image, and complete on the main queue.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QImage>

#include "quorvel_app/kit/icon_cache.hpp"
#include "quorvel_app/shell/main_queue.hpp"

namespace quorvel_app::kit {

inline constexpr std::size_t iconCacheLimit = 256;

class IconProvider {
 public:
  // `renderSize` is the pixel edge of every cached icon (twice the launcher's icon size).
  IconProvider(MainQueue& mainQueue, int renderSize);
  ~IconProvider();  // waits for the load in progress; queued loads are dropped
  IconProvider(const IconProvider&) = delete;
  IconProvider& operator=(const IconProvider&) = delete;

  // The process-wide provider over the app's main queue, made on first use; render size from the tokens.
  static IconProvider& shared(MainQueue& mainQueue);

  std::optional<QImage> cached(const std::string& path);
  // Always completes with an image (a generic icon when the path has none or does not exist).
  void load(const std::string& path, std::function<void(const QImage&)> done);

  // Reads and renders the icon of a path at `renderSize` pixels (any thread).
  static QImage render(const std::string& path, int renderSize);
  int renderSize() const { return renderSize_; }
  std::size_t cachedCount() const { return cache_.size(); }

 private:
  struct Request {
    std::string path;
    std::function<void(const QImage&)> done;
  };
  void run();

  MainQueue& mainQueue_;
  int renderSize_;
  BoundedCache<QImage> cache_{iconCacheLimit};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> requests_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace quorvel_app::kit
