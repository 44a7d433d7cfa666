#pragma once
// Keeps the catalogue current between full scans: watches every folder a full scan lists (and each bundle's
// Contents/), gathers the events of a burst, reduces the changed paths to the bundles they belong to and hands
// them to a callback on the thread "quorvel-watch". Lost events or a lost root ask for a full scan instead.

#include <sys/inotify.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::watch {

namespace fs = std::filesystem;

// A burst ends this long after its last event, or this long after its first, whichever comes sooner.
inline constexpr std::chrono::milliseconds burst_quiet{300};
inline constexpr std::chrono::milliseconds burst_limit{1000};

struct FolderEvent {
  enum class Kind {
    change,       // something at `paths` was created, changed, moved or removed
    access,       // a file was merely opened or read
    must_rescan,  // the system dropped events
    error,        // the event source itself failed
  };
  Kind kind = Kind::change;
  std::vector<fs::path> paths;  // as the roots name them
};

// File-system events under the scan roots, read by the watcher thread only; `close` may come from any thread.
class FolderEvents {
 public:
  enum class Wait { events, timeout, closed };
  virtual ~FolderEvents() = default;
  // Waits at most `limit` (no limit when negative) and appends what arrived to `out`.
  virtual Wait next(std::chrono::milliseconds limit, std::vector<FolderEvent>& out) = 0;
  // Ends the stream: the current or next `next` answers `closed`.
  virtual void close() = 0;
  // False once a folder could not be watched because the system's watch limit was reached; changes there are
  // then only seen by a rescan. Any thread may ask.
  virtual bool watches_everything() const { return true; }
};

// Adds one inotify watch, as inotify_add_watch does (-1 and errno on failure).
using AddWatch = std::function<int(int fd, const char* path, std::uint32_t mask)>;

// inotify under every existing root, down to the scan depth; io "无法监听应用目录的变化" when unavailable.
Result<std::unique_ptr<FolderEvents>> watch_folders(const std::vector<fs::path>& roots,
                                                    AddWatch add_watch = ::inotify_add_watch);

struct AffectedBundles {
  std::vector<fs::path> bundles;  // sorted by components, distinct
  bool rescan = false;
  friend bool operator==(const AffectedBundles&, const AffectedBundles&) = default;
};

// Bundle paths (or folders outside any bundle) touched by `paths`; `rescan` when a root itself or a folder
// above a root changed.
AffectedBundles affected_bundles(const std::vector<fs::path>& paths, const std::vector<fs::path>& roots);

using ChangeCallback = std::function<void(const std::vector<fs::path>& bundles, bool rescan)>;

class AppWatcher {
 public:
  // Watches the roots that exist; errors: io "无法监听应用目录的变化", internal "无法启动监听线程".
  static Result<std::unique_ptr<AppWatcher>> start(std::vector<fs::path> roots, ChangeCallback callback);
  // The same over a given event source, with the clock that times the bursts.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static Result<std::unique_ptr<AppWatcher>> start(std::unique_ptr<FolderEvents> events, std::vector<fs::path> roots,
                                                   ChangeCallback callback,
                                                   Clock clock = std::chrono::steady_clock::now);

  // Whether every folder is watched (see FolderEvents::watches_everything).
  bool watches_everything() const;

  // Ends the events; waits for the thread unless called on it (from inside the callback).
  ~AppWatcher();
  AppWatcher(const AppWatcher&) = delete;
  AppWatcher& operator=(const AppWatcher&) = delete;

 private:
  struct Shared;
  AppWatcher() = default;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace quorvel_mac_core::watch
