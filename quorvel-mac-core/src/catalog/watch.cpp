// File events come from inotify. inotify is not recursive, so the watcher adds one watch per folder that a
// full scan lists (down to the walk depth) and, per bundle, one on the bundle and one on its Contents/, and
// extends them as folders appear.
// The inotify queue is the channel between the kernel and the thread "quorvel-watch"; an eventfd closes it.

#include "quorvel_mac_core/watch.hpp"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "quorvel_core/thread_name.hpp"
#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_sys/paths.hpp"
#include "watch_texts.hpp"

namespace quorvel_mac_core::watch {
namespace {

using Clock = std::chrono::steady_clock;
using quorvel_mac_sys::is_under;
using quorvel_mac_sys::path_components;

constexpr std::chrono::milliseconds lost_root_poll{200};

constexpr uint32_t watch_mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool is_dir(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class InotifyEvents final : public FolderEvents {
 public:
  int inotify_fd = -1;
  int stop_fd = -1;
  AddWatch add;
  std::atomic<bool> limit_reached{false};
  std::vector<fs::path> roots;
  std::set<fs::path> lost_roots;
  std::unordered_map<int, fs::path> watched;  // watch descriptor -> folder as the roots name it

  ~InotifyEvents() override {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  Wait next(std::chrono::milliseconds limit, std::vector<FolderEvent>& out) override {
    const auto deadline = Clock::now() + limit;
    pollfd fds[2] = {{stop_fd, POLLIN, 0}, {inotify_fd, POLLIN, 0}};
    while (true) {
      if (rewatch_returned_roots(out)) return Wait::events;
      // While a root is gone, look for it again every little while.
      std::chrono::milliseconds wait = limit;
      if (limit.count() >= 0) {
        wait = std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      }
      if (!lost_roots.empty() && (wait.count() < 0 || wait > lost_root_poll)) wait = lost_root_poll;
      const int ready = poll(fds, 2, wait.count() < 0 ? -1 : static_cast<int>(wait.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[0].revents != 0) return Wait::closed;
      if (ready == 0) {
        if (limit.count() >= 0 && Clock::now() >= deadline) return Wait::timeout;
        continue;
      }
      take_in(out);
      return Wait::events;
    }
  }

  // A root whose own watch went away (deleted, moved away, unmounted) is watched anew once a folder is there
  // again, and reported as changed so that it is rescanned.
  bool rewatch_returned_roots(std::vector<FolderEvent>& out) {
    bool any = false;
    for (auto it = lost_roots.begin(); it != lost_roots.end();) {
      if (is_dir(*it) && add_watch(*it)) {
        watch_tree(*it, 0);
        out.push_back({FolderEvent::Kind::change, {*it}});
        any = true;
        it = lost_roots.erase(it);
      } else {
        ++it;
      }
    }
    return any;
  }

  void lose_if_root(const fs::path& folder) {
    for (const auto& root : roots) {
      if (root == folder) lost_roots.insert(root);
    }
  }

  void close() override {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(stop_fd, &one, sizeof one);
  }

  bool watches_everything() const override { return !limit_reached; }

  bool add_watch(const fs::path& folder) {
    const int wd = add(inotify_fd, folder.c_str(), watch_mask);
    if (wd < 0) {
      if (errno == ENOSPC) limit_reached = true;
      return false;
    }
    watched.try_emplace(wd, folder);
    return true;
  }

  // A bundle is watched itself (so a Contents/ that appears late is seen) and through its Contents/ (where
  // Info.plist changes); nothing deeper inside it.
  void watch_bundle(const fs::path& bundle) {
    add_watch(bundle);
    add_watch(bundle / "Contents");
  }

  // Watches `folder`, which lies `depth` levels below its root, and what a full scan would list under it.
  void watch_tree(const fs::path& folder, int depth) {
    if (depth > catalog::max_walk_depth || !add_watch(folder)) return;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (!name.starts_with(".")) names.emplace_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
      const fs::path child = folder / name;
      if (!is_dir(child)) continue;
      if (catalog::is_app_bundle(child)) {
        watch_bundle(child);
      } else {
        watch_tree(child, depth + 1);
      }
    }
  }

  // A folder that appeared under a root: watched as a full scan would see it.
  void watch_new_folder(const fs::path& path) {
    for (const auto& root : roots) {
      if (!is_under(path, root)) continue;
      const auto comps = path_components(path);
      const auto base = path_components(root);
      for (std::size_t i = base.size(); i < comps.size(); ++i) {
        if (comps[i].starts_with(".")) return;
        if (!quorvel_mac_sys::has_app_extension(comps[i])) continue;
        const auto depth = static_cast<int>(i + 1 - base.size());
        if (depth > catalog::max_walk_depth + 1) return;
        if (i + 1 == comps.size()) watch_bundle(path);
        if (i + 2 == comps.size() && comps.back() == "Contents") add_watch(path);
        return;
      }
      watch_tree(path, static_cast<int>(comps.size() - base.size()));
      return;
    }
  }

  void forget_under(const fs::path& path) {
    for (auto it = watched.begin(); it != watched.end();) {
      if (is_under(it->second, path)) {
        inotify_rm_watch(inotify_fd, it->first);
        it = watched.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Reads what is queued, keeping the watches in step with folders that come and go.
  void take_in(std::vector<FolderEvent>& out) {
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
      const ssize_t n = read(inotify_fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {
        out.push_back({FolderEvent::Kind::error, {}});
        return;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          out.push_back({FolderEvent::Kind::must_rescan, {}});
          continue;
        }
        const auto it = watched.find(event->wd);
        if (it == watched.end()) continue;
        const fs::path folder = it->second;
        if ((event->mask & IN_IGNORED) != 0) {
          watched.erase(it);
          lose_if_root(folder);
          continue;
        }
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
          forget_under(folder);
          lose_if_root(folder);
          out.push_back({FolderEvent::Kind::change, {folder}});
          continue;
        }
        const fs::path path = event->len > 0 ? folder / event->name : folder;
        if ((event->mask & IN_ISDIR) != 0) {
          if ((event->mask & (IN_MOVED_FROM | IN_DELETE)) != 0) forget_under(path);
          if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) watch_new_folder(path);
        }
        out.push_back({FolderEvent::Kind::change, {path}});
      }
    }
  }
};

// The paths and the rescan request gathered in one burst.
struct Burst {
  std::vector<fs::path> paths;
  bool rescan = false;

  void add(const std::vector<FolderEvent>& events) {
    for (const auto& e : events) {
      switch (e.kind) {
        case FolderEvent::Kind::change: paths.insert(paths.end(), e.paths.begin(), e.paths.end()); break;
        case FolderEvent::Kind::access: break;
        case FolderEvent::Kind::must_rescan:
        case FolderEvent::Kind::error: rescan = true; break;
      }
    }
  }
};

}  // namespace

// What the watcher thread shares with its owner; the thread keeps it alive when the owner is dropped from
// inside the callback.
struct AppWatcher::Shared {
  std::unique_ptr<FolderEvents> events;
  std::vector<fs::path> roots;
  ChangeCallback callback;
  AppWatcher::Clock now;

  void run() {
    std::vector<FolderEvent> arrived;
    while (true) {
      arrived.clear();
      if (events->next(std::chrono::milliseconds(-1), arrived) == FolderEvents::Wait::closed) return;
      const auto first = now();
      Burst burst;
      burst.add(arrived);
      bool closed = false;
      while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first + burst_limit - now());
        if (left.count() <= 0) break;
        arrived.clear();
        const auto wait = events->next(std::min(left, burst_quiet), arrived);
        if (wait == FolderEvents::Wait::timeout) break;
        if (wait == FolderEvents::Wait::closed) {
          closed = true;
          break;
        }
        burst.add(arrived);
      }
      const auto affected = affected_bundles(burst.paths, roots);
      if (burst.rescan || affected.rescan || !affected.bundles.empty()) {
        callback(affected.bundles, burst.rescan || affected.rescan);
      }
      if (closed) return;
    }
  }
};

AffectedBundles affected_bundles(const std::vector<fs::path>& paths, const std::vector<fs::path>& roots) {
  std::map<std::vector<std::string>, fs::path> found;  // component order
  bool rescan = false;
  for (const auto& path : paths) {
    const fs::path* root = nullptr;
    for (const auto& r : roots) {
      if (is_under(path, r)) {
        root = &r;
        break;
      }
    }
    if (root == nullptr) {
      for (const auto& r : roots) rescan = rescan || is_under(r, path);
      continue;
    }
    const auto comps = path_components(path);
    const auto base = path_components(*root);
    if (comps.size() == base.size()) {
      rescan = true;
      continue;
    }
    bool hidden = false;
    for (std::size_t i = base.size(); i < comps.size(); ++i) hidden = hidden || comps[i].starts_with(".");
    if (hidden) continue;
    fs::path prefix = *root;
    std::optional<fs::path> bundle;
    for (std::size_t i = base.size(); i < comps.size(); ++i) {
      prefix /= comps[i];
      if (quorvel_mac_sys::has_app_extension(comps[i])) {
        bundle = prefix;
        break;
      }
    }
    if (bundle) {
      found.try_emplace(path_components(*bundle), *bundle);
    } else if (!is_regular(path)) {
      found.try_emplace(comps, path);
    }
  }
  AffectedBundles result;
  result.rescan = rescan;
  for (auto& [key, p] : found) result.bundles.push_back(std::move(p));
  return result;
}

Result<std::unique_ptr<FolderEvents>> watch_folders(const std::vector<fs::path>& roots, AddWatch add_watch) {
  auto events = std::make_unique<InotifyEvents>();
  events->add = std::move(add_watch);
  events->inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  events->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (events->inotify_fd < 0 || events->stop_fd < 0) return fail(ErrorCode::io, texts::cannot_watch);
  events->roots = roots;
  for (const auto& root : roots) {
    if (is_dir(root)) events->watch_tree(root, 0);  // a root that cannot be watched is skipped
  }
  return events;
}

Result<std::unique_ptr<AppWatcher>> AppWatcher::start(std::vector<fs::path> roots, ChangeCallback callback) {
  auto events = watch_folders(roots);
  if (!events) return std::unexpected(events.error());
  return start(std::move(*events), std::move(roots), std::move(callback));
}

Result<std::unique_ptr<AppWatcher>> AppWatcher::start(std::unique_ptr<FolderEvents> events, std::vector<fs::path> roots,
                                                      ChangeCallback callback, Clock clock) {
  auto shared = std::make_shared<Shared>();
  shared->now = std::move(clock);
  shared->events = std::move(events);
  shared->roots = std::move(roots);
  shared->callback = std::move(callback);
  std::unique_ptr<AppWatcher> watcher(new AppWatcher());
  try {
    watcher->thread_ = std::thread([shared] {
      quorvel_core::set_current_thread_name("quorvel-watch");
      shared->run();
    });
  } catch (const std::system_error&) {
    return fail(ErrorCode::internal, texts::cannot_start_thread);
  }
  watcher->shared_ = std::move(shared);
  return watcher;
}

bool AppWatcher::watches_everything() const { return shared_->events->watches_everything(); }

AppWatcher::~AppWatcher() {
  if (!shared_) return;
  shared_->events->close();
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // dropped from inside the callback: the thread ends on its own after it returns
  } else {
    thread_.join();
  }
}

}  // namespace quorvel_mac_core::watch
