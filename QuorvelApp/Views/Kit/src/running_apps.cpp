/*
 * Tracks which catalogue apps are running, and ends them on request. A process belongs to an app
 * when its executable lies inside the app's bundle folder. start fills bundleIDs_ and begins
 * polling; each poll rebuilds the set and calls onChange only if it differs. isRunning and quit
 * call start themselves, so the first query has data.
 */
#include "quorvel_app/kit/running_apps.hpp"

#include <optional>

namespace quorvel_app::kit {
namespace {

constexpr std::string_view kAppPrefix = "app:";
constexpr std::string_view kAppPathPrefix = "app:path:";

// The identifier an item key names, or none for keys that do not name an application by identifier.
std::optional<std::string_view> bundleIDOfKey(std::string_view key) {
  if (!key.starts_with(kAppPrefix) || key.starts_with(kAppPathPrefix)) return std::nullopt;
  // "app:org.example.notes" gives "org.example.notes", while "app:path:/x" has already been turned
  // away.
  return key.substr(kAppPrefix.size());
}

// The slash after the folder is required, so "/a/Note.app" does not hold "/a/Note.app2/run". The
// length test comes first to keep the index in range.
bool insideFolder(std::string_view file, std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder == "/") return false;
  return file.size() > folder.size() + 1 && file.starts_with(folder) && file[folder.size()] == '/';
}

}  // namespace

std::set<std::string> matchRunning(const std::vector<RunningProcess>& processes, const std::vector<CatalogApp>& apps) {
  std::set<std::string> running;
  for (const auto& app : apps) {
    // The key "app:" yields an empty identifier; leaving such apps out means it never counts as
    // running.
    if (app.bundleID.empty()) continue;
    for (const auto& process : processes) {
      if (insideFolder(process.executable, app.bundlePath)) {
        running.insert(app.bundleID);
        break;
      }
    }
  }
  return running;
}

bool keyIsRunning(std::string_view key, const std::set<std::string>& bundleIDs) {
  const auto id = bundleIDOfKey(key);
  return id && bundleIDs.contains(std::string(*id));
}

RunningApps::RunningApps(std::unique_ptr<ProcessTable> processes, Catalog catalog, Timers& timers)
    : processes_(std::move(processes)), catalog_(std::move(catalog)), timers_(timers) {}

RunningApps::~RunningApps() { poll_.cancel(); }

void RunningApps::start() {
  if (started_) return;
  // Set before the calls below, so a nested start returns at once. This first fill does not call
  // onChange.
  started_ = true;
  bundleIDs_ = matchRunning(processes_->list(), catalog_ ? catalog_() : std::vector<CatalogApp>{});
  schedulePoll();
}

void RunningApps::refresh() {
  auto rebuilt = matchRunning(processes_->list(), catalog_ ? catalog_() : std::vector<CatalogApp>{});
  if (rebuilt == bundleIDs_) return;
  bundleIDs_ = std::move(rebuilt);
  if (onChange) onChange();
}

bool RunningApps::isRunning(std::string_view key) {
  // Other kinds of key return here without starting the poll.
  if (!bundleIDOfKey(key)) return false;
  start();
  return keyIsRunning(key, bundleIDs_);
}

void RunningApps::quit(std::string_view key) {
  const auto id = bundleIDOfKey(key);
  if (!id) return;
  start();
  if (!bundleIDs_.contains(std::string(*id))) return;
  std::vector<std::string> folders;
  if (catalog_) {
    for (const auto& app : catalog_()) {
      // Several catalogue entries may share an identifier, so all their folders are collected.
      if (app.bundleID == *id) folders.push_back(app.bundlePath);
    }
  }
  for (const auto& process : processes_->list()) {
    for (const auto& folder : folders) {
      if (insideFolder(process.executable, folder)) {
        processes_->terminate(process.pid);
        // One matching folder is enough; stopping here sends each listed process a single request.
        break;
      }
    }
  }
}

void RunningApps::schedulePoll() {
  // The timer is cancelled with the tracker, so `this` is alive whenever it fires.
  poll_ = timers_.after(runningAppsPollInterval, [this] {
    // The next timer is set only after this refresh returns, so polls do not overlap.
    refresh();
    schedulePoll();
  });
}

}  // namespace quorvel_app::kit
