/*
 * Remembers the applications that results have shown and lets a tracker report which of them are
 * running. noteItems() fills two maps with the same keys, shown_ for the path and noted_ for the
 * age, and the tracker reads the current set through catalog(). Start, quit and the change
 * callback are handed on to the tracker.
 */
#include "quorvel_app/launcher_views/shown_apps_running.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace quorvel_app::launcher_views {
namespace {

constexpr std::string_view kAppPrefix = "app:";
constexpr std::string_view kAppPathPrefix = "app:path:";

}  // namespace

ShownAppsRunning::ShownAppsRunning(std::unique_ptr<kit::ProcessTable> processes, Timers& timers)
    : tracker_(
          std::move(processes), [this] { return catalog(); }, timers) {}

void ShownAppsRunning::start() { tracker_.start(); }

bool ShownAppsRunning::isRunning(const std::string& bundleId) const { return tracker_.bundleIDs().contains(bundleId); }

void ShownAppsRunning::quit(const std::string& itemKey) { tracker_.quit(itemKey); }

void ShownAppsRunning::setOnChange(std::function<void()> onChange) { tracker_.onChange = std::move(onChange); }

void ShownAppsRunning::noteItems(const std::vector<Item>& items) {
  for (const Item& item : items) {
    const std::string_view key = item.key;
    // Keys under "app:path:" also begin with "app:" but hold no bundle id, so they need their own
    // test. "app:org.example.editor" is noted as "org.example.editor".
    if (item.kind != ItemKind::app || !key.starts_with(kAppPrefix) || key.starts_with(kAppPathPrefix)) continue;
    const std::string* path = item.iconPath ? &*item.iconPath : &item.subtitle;
    if (path->empty()) continue;
    const std::string bundleId(key.substr(kAppPrefix.size()));
    shown_.insert_or_assign(bundleId, *path);
    // The counter rises with each note, so an application shown again becomes the newest and no
    // two ages are equal.
    noted_[bundleId] = ++counter_;
  }
  if (shown_.size() > kRememberedApps) {
    // Forget the half shown longest ago, so a long session keeps its table small.
    std::vector<std::pair<std::uint64_t, std::string>> byAge;
    for (const auto& [id, when] : noted_) byAge.emplace_back(when, id);
    std::sort(byAge.begin(), byAge.end());
    // The lowest counts come first. Of 5 entries, 5 / 2 = 2 are dropped and 3 kept, from both maps
    // alike.
    for (std::size_t i = 0; i < byAge.size() / 2; ++i) {
      shown_.erase(byAge[i].second);
      noted_.erase(byAge[i].second);
    }
  }
  // A newly shown application gets its dot at the next poll: reading the process table never delays a keystroke.
}

std::vector<kit::CatalogApp> ShownAppsRunning::catalog() const {
  std::vector<kit::CatalogApp> apps;
  apps.reserve(shown_.size());
  for (const auto& [id, path] : shown_) apps.push_back({id, path});
  return apps;
}

}  // namespace quorvel_app::launcher_views
