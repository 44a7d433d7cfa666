/*
 * Renders icons for paths on one worker thread and delivers them through the main queue. load()
 * appends a request under mutex_ and wakes the worker; run() takes requests in order of arrival,
 * renders, fills the cache and posts the callback. cached() only looks in that cache and starts no
 * work.
 */
#include "quorvel_app/kit/icon_provider.hpp"

#include <pthread.h>

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include "generic_icons.hpp"
#include "quorvel_app/kit/icon_source_path.hpp"
#include "quorvel_design/tokens.hpp"
#include "regular_file.hpp"

namespace quorvel_app::kit {
namespace {

// Linux accepts at most 15 characters for a thread name; this one has 13.
constexpr const char* kThreadName = "quorvel.icons";

// The picture scaled to fit a size x size square, centred, on transparent pixels.
QImage fitted(const QImage& source, int size) {
  QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  const QImage scaled = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&out);
  painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
  return out;
}

// Larger than any icon worth drawing.
constexpr std::size_t kMaxImageBytes = 32u << 20;

// Gives nothing when the file cannot be read or decoded, and render() then draws the generic icon.
std::optional<QImage> readImage(const std::filesystem::path& file, int size) {
  const auto read = readRegularFile(file, kMaxImageBytes);
  if (!read) return std::nullopt;
  QByteArray bytes = QByteArray::fromStdString(*read);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // The extension serves as the format hint without its dot and in lower case: ".SVG" becomes
  // "svg".
  QImageReader reader(&buffer, QByteArray::fromStdString(file.extension().string()).mid(1).toLower());
  const QSize natural = reader.size();
  // Vector pictures are rasterised at the render size instead of their nominal one.
  if (natural.isValid() && reader.format() == "svg")
    reader.setScaledSize(natural.scaled(size, size, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return fitted(image, size);
}

}  // namespace

IconProvider::IconProvider(MainQueue& mainQueue, int renderSize)
    : mainQueue_(mainQueue), renderSize_(renderSize), worker_([this] { run(); }) {}

IconProvider::~IconProvider() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep. Waiting requests are dropped without a callback, while join() waits for a render
    // already under way.
    stopping_ = true;
    requests_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

IconProvider& IconProvider::shared(MainQueue& mainQueue) {
  // Built on the first call; the queue passed to later calls is ignored.
  static IconProvider provider(mainQueue, static_cast<int>(2 * quorvel_design::Tokens::launcherStyle().iconSize));
  return provider;
}

std::optional<QImage> IconProvider::cached(const std::string& path) { return cache_.find(path); }

// Does not consult the cache or merge equal paths, so each call causes a render. With an empty
// `done` it only fills the cache.
void IconProvider::load(const std::string& path, std::function<void(const QImage&)> done) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({path, std::move(done)});
  }
  wake_.notify_one();
}

QImage IconProvider::render(const std::string& path, int renderSize) {
  const IconSourceChoice choice = chooseIconSource(path);
  if (choice.imageFile) {
    if (auto image = readImage(*choice.imageFile, renderSize)) return *image;
  }
  return detail::drawGenericIcon(choice.fallback, renderSize);
}

void IconProvider::run() {
  pthread_setname_np(pthread_self(), kThreadName);
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
      if (stopping_) return;
      request = std::move(requests_.front());
      requests_.pop_front();
    }
    // Runs without the lock, so load() need not wait for a slow picture.
    QImage image = render(request.path, renderSize_);
    cache_.store(request.path, image);
    if (!request.done) continue;
    // Posted under the lock: once the destructor has set stopping_, the main queue may already be gone.
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    mainQueue_.post([done = std::move(request.done), image = std::move(image)] { done(image); });
  }
}

}  // namespace quorvel_app::kit
