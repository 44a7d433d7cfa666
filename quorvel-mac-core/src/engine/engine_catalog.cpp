#include <chrono>
#include <cmath>

#include "import/alfred.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::engine {
namespace fs = std::filesystem;

namespace {

// Path components without the empty one a trailing "/" leaves.
std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> out;
  for (const auto& part : p.lexically_normal()) {
    if (!part.empty()) out.push_back(part);
  }
  return out;
}

bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

bool is_within(const fs::path& path, const fs::path& root) {
  auto p = components(path);
  auto r = components(root);
  return r.size() <= p.size() && std::equal(r.begin(), r.end(), p.begin());
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool has_app_extension(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext.size() != 4) return false;
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".app";
}

// How often and how long the watcher waits for a bundle that cannot be read yet (it may still be copied).
constexpr int kBundleTries = 3;
constexpr std::chrono::milliseconds kBundleRetryWait{500};

std::uint64_t rounded_ms(double ms) {
  if (!(ms > 0)) return 0;
  double r = std::round(ms);
  if (r >= 18446744073709551615.0) return ~0ull;
  return static_cast<std::uint64_t>(r);
}

}  // namespace

std::vector<RootStatus> Engine::root_status() const {
  std::vector<RootStatus> out;
  if (config_.roots_override) {
    for (const auto& root : *config_.roots_override) out.push_back({root, is_dir(root), false, true});
    return out;
  }
  settings::Settings current = settings();
  for (const auto& root : catalog::default_roots(home_)) {
    bool disabled = std::find(current.disabled_builtin_roots.begin(), current.disabled_builtin_roots.end(),
                              root.string()) != current.disabled_builtin_roots.end();
    out.push_back({root, is_dir(root), true, !disabled});
  }
  for (const auto& extra : current.extra_scan_roots) {
    bool listed = std::any_of(out.begin(), out.end(), [&](const RootStatus& r) { return same_path(r.path, extra); });
    if (!listed) out.push_back({extra, is_dir(extra), false, true});
  }
  return out;
}

std::vector<fs::path> Engine::scan_roots() const {
  std::vector<fs::path> out;
  for (const auto& root : root_status()) {
    if (root.enabled && root.exists) out.push_back(root.path);
  }
  return out;
}

ScanSummary Engine::full_scan() {
  // Scans may overlap; the generation lets a slower, older scan lose to a newer one that finished first.
  std::uint64_t generation = ++scan_generation_;
  scanning_ = true;
  const catalog::ScanContext context = scan_context();
  auto found = catalog::scan(scan_roots(), context);
  if (!config_.roots_override && !found.stopped) {
    for (auto& fixed : catalog::scan_fixed({"/System/Library/CoreServices/Finder.app"}, context)) {
      found.apps.push_back(std::move(fixed));
    }
  }
  // A walk stopped by close found only part of the applications: the catalogue, the app cache and the last
  // scan time stay as they were, and the next open scans anew. A stop during the Spotlight pass leaves what
  // the finished walk published, beside the Spotlight entries of before.
  ScanSummary summary{0, 0, 0, 0, found.ms};
  std::optional<std::size_t> spotlight_count;
  if (!context.stopped()) {
    CatalogChanges folder = replace_source(catalog::AppSource::Scan, std::move(found.apps), generation);
    last_scan_ms_ = rounded_ms(found.ms);
    summary = {folder.added, folder.removed, folder.changed, 0, found.ms};
    if (auto spotlight = spotlight_apps(context)) {
      spotlight_count = spotlight->size();
      CatalogChanges from_spotlight = replace_source(catalog::AppSource::Spotlight, std::move(*spotlight), generation);
      summary.added += from_spotlight.added;
      summary.removed += from_spotlight.removed;
      summary.changed += from_spotlight.changed;
    }
  }
  summary.apps = catalog_size();
  scanning_ = false;
  if (!spotlight_count) {
    log_->info("scan stopped: engine closing");
    return summary;
  }
  char ms_text[32];
  std::snprintf(ms_text, sizeof ms_text, "%.1f", found.ms);
  log_->info("scan done: " + std::to_string(summary.apps) + " apps in " + ms_text + " ms, spotlight " +
             std::to_string(*spotlight_count));
  return summary;
}

std::optional<std::vector<catalog::AppEntry>> Engine::spotlight_apps(const catalog::ScanContext& context) const {
  std::vector<fs::path> roots;
  for (const auto& root : root_status()) roots.push_back(root.path);
  std::vector<catalog::AppEntry> out;
  std::vector<fs::path> taken;
  for (const auto& path : platform_->spotlight_app_paths()) {
    if (context.stopped()) return std::nullopt;
    if (std::any_of(roots.begin(), roots.end(), [&](const fs::path& r) { return is_within(path, r); })) continue;
    if (std::find(taken.begin(), taken.end(), path) != taken.end()) continue;
    taken.push_back(path);
    auto info = context.read(path);
    if (!info || catalog::is_helper(*info)) continue;
    out.push_back(catalog::AppEntry::from_bundle(*info, catalog::AppSource::Spotlight));
  }
  if (context.stopped()) return std::nullopt;
  return out;
}

CatalogChanges Engine::replace_source(catalog::AppSource source, std::vector<catalog::AppEntry> entries,
                                      std::uint64_t generation) {
  catalog::CatalogDiff diff;
  std::vector<catalog::AppEntry> apps;
  {
    std::lock_guard lock(catalog_mutex_);
    if (generation < last_applied_scan_) return {};
    last_applied_scan_ = generation;
    const std::vector<catalog::AppEntry> before = catalog_.apps();
    diff = catalog_.replace_source(source, std::move(entries));
    apps = catalog_.apps();
    if (apps != before) ++apps_generation_;
  }
  if (source == catalog::AppSource::Scan || diff.any()) {
    save_cache(apps);
    rebuild_index();
    emit(events::CatalogChanged{apps.size(), diff.added, diff.removed});
  }
  return CatalogChanges{diff.added, diff.removed, diff.changed};
}

void Engine::save_cache(const std::vector<catalog::AppEntry>& apps) {
  std::vector<macdb::CachedApp> rows;
  rows.reserve(apps.size());
  for (const auto& a : apps) {
    rows.push_back({a.key, a.bundle_id, a.path, a.file_stem, a.title, a.names, a.mtime_ns,
                    a.source == catalog::AppSource::Spotlight});
  }
  if (!with_macdb([&](macdb::MacDb& db) { return db.save_app_cache(rows); })) log_->warn("app cache save failed");
}

void Engine::on_fs_change(const std::vector<fs::path>& paths, bool rescan) {
  log_->info("fs change: " + std::to_string(paths.size()) + " paths, rescan " + (rescan ? "true" : "false"));
  if (rescan) {
    full_scan();
    return;
  }
  // Close ends these waits at once and drops the paths: they are read again by the next open's scan.
  const catalog::ScanContext context = scan_context();
  const auto dropped = [&] { log_->info("fs change dropped: engine closing"); };
  for (const auto& path : paths) {
    if (context.stopped()) return dropped();
    if (!has_app_extension(path)) continue;
    // An application still being copied has no readable bundle yet; give it a moment.
    for (int attempt = 0; attempt < kBundleTries && is_dir(path); ++attempt) {
      if (context.read(path)) break;
      if (stop_->wait_for(kBundleRetryWait)) return dropped();
    }
  }
  // The bundles are read before the catalogue's lock is taken, so no search or call waits for their files.
  auto changes = catalog::read_bundle_changes(paths, scan_roots(), context);
  if (context.stopped()) return dropped();
  catalog::CatalogDiff diff;
  std::vector<catalog::AppEntry> apps;
  {
    std::lock_guard lock(catalog_mutex_);
    const std::vector<catalog::AppEntry> before = catalog_.apps();
    diff = catalog_.apply_bundle_changes(std::move(changes));
    apps = catalog_.apps();
    if (apps != before) ++apps_generation_;
  }
  if (!diff.any()) return;
  save_cache(apps);
  rebuild_index();
  log_->info("catalog updated: +" + std::to_string(diff.added) + " -" + std::to_string(diff.removed) + " ~" +
             std::to_string(diff.changed));
  emit(events::CatalogChanged{apps.size(), diff.added, diff.removed});
}

void Engine::restart_watcher() {
  std::weak_ptr<Engine> weak = weak_from_this();
  if (weak.expired()) return;
  std::lock_guard lock(watcher_mutex_);
  watcher_.reset();
  auto roots = scan_roots();
  std::size_t count = roots.size();
  auto started = watch::AppWatcher::start(std::move(roots), [weak](const std::vector<fs::path>& paths, bool rescan) {
    if (auto engine = weak.lock()) engine->on_fs_change(paths, rescan);
  });
  if (started) {
    watcher_ = std::move(*started);
    log_->info("watching " + std::to_string(count) + " roots");
  } else {
    log_->warn("watcher unavailable");
  }
}

bool Engine::watches_everything() {
  std::lock_guard lock(watcher_mutex_);
  return watcher_ && watcher_->watches_everything();
}

std::size_t Engine::refresh_shortcuts() {
  auto names = platform_->shortcut_names();
  std::size_t count = names.size();
  {
    std::unique_lock lock(shortcuts_mutex_);
    shortcuts_ = std::move(names);
  }
  rebuild_index();
  log_->info("shortcuts: " + std::to_string(count));
  return count;
}

IndexInputs Engine::collect_index_inputs(IndexBasis& basis, bool with_commands) {
  IndexInputs in;
  {
    settings::Settings current = settings();
    in.disabled_system_items = std::move(current.disabled_system_items);
    in.enabled_dangerous_system_items = std::move(current.enabled_dangerous_system_items);
  }
  std::lock_guard catalog_lock(catalog_mutex_);
  std::lock_guard macdb_lock(macdb_mutex_);
  std::shared_lock service_lock(service_mutex_);
  std::shared_lock shortcuts_lock(shortcuts_mutex_);
  in.apps = catalog_.apps();
  if (auto usage = macdb_.usage()) {
    in.usage = std::move(*usage);
  } else {
    log_->warn("usage unavailable");
  }
  if (auto hidden = macdb_.hidden_keys()) in.hidden = std::move(*hidden);
  std::map<std::int64_t, command_type::Binding> bound;
  if (auto all = macdb_.bindings()) {
    bound = std::move(*all);
  } else {
    log_->warn("command bindings unavailable");
  }
  in.shortcuts = shortcuts_;
  // The generation is read before the list, so a list published in between makes the next basis differ.
  basis.commands_generation = service_ ? std::optional(service_->commands_generation()) : std::nullopt;
  basis.bindings = bound;
  basis.apps_generation = apps_generation_;
  basis.shortcuts = in.shortcuts;
  basis.hidden = in.hidden;
  basis.disabled_system_items = in.disabled_system_items;
  basis.enabled_dangerous_system_items = in.enabled_dangerous_system_items;
  if (service_ && with_commands && search_services_->takes_records()) {
    // Each record is held through the list's one count, so that taking the library costs no reference per
    // record, and neither does letting go of it when the index is replaced: a count per record would touch
    // 100,000 scattered blocks on every save.
    const auto list = service_->shared_records();
    in.command_records.reserve(list->size());
    for (const quorvel_core::RecordPtr& record : *list) in.command_records.emplace_back(list, record.get());
    in.bindings = std::move(bound);
  } else if (service_ && with_commands) {
    for (auto& command : service_->commands()) {
      std::optional<command_type::Binding> binding;
      if (auto it = bound.find(command.id); it != bound.end()) binding = std::move(it->second);
      in.commands.push_back(command_type::CommandDto::from_command(std::move(command), std::move(binding)));
    }
  }
  return in;
}

void Engine::rebuild_index() {
  // Inputs are copied under the locks, the build runs without them, and only the swap takes the index lock, so
  // a keystroke never waits for a build. Builds run one at a time, in the order their inputs were taken. When
  // nothing but usage changed since the last build, the services may answer from that build without the
  // commands being copied again.
  std::lock_guard order(index_build_mutex_);
  // No search can reach a retired index; once none holds it, it goes before the build, so that only two indexes
  // are alive while a third is made.
  if (retired_index_.use_count() == 1) reaper_.retire(std::move(retired_index_));
  IndexBasis basis;
  const bool usage_only = last_basis_.has_value();
  IndexInputs inputs = collect_index_inputs(basis, !usage_only);
  std::shared_ptr<const SearchIndex> built;
  if (usage_only && *last_basis_ == basis) built = search_services_->with_usage(inputs.usage);
  if (!built) {
    if (usage_only) inputs = collect_index_inputs(basis, true);
    built = search_services_->build(std::move(inputs));
  }
  last_basis_ = std::move(basis);
  std::shared_ptr<const SearchIndex> replaced;
  {
    std::unique_lock lock(index_mutex_);
    replaced = std::exchange(index_, std::move(built));
  }
  // The index replaced goes to the reaper once no search holds it; one still in use waits for the next build.
  if (!replaced) return;
  if (replaced.use_count() == 1) return reaper_.retire(std::move(replaced));
  if (retired_index_) reaper_.retire(std::move(retired_index_));
  retired_index_ = std::move(replaced);
}

std::vector<items::Item> Engine::search(std::string_view query, std::uint32_t limit) {
  if (auto path = search_services_->path_item(query, home_)) return {std::move(*path)};
  std::optional<std::string> habit;
  if (auto normalized = macdb::normalize_query(query)) {
    // The habit reader has its own connection and lock, so it never waits behind a write of mac.db.
    if (auto top = macdb_.top_habit(*normalized)) habit = std::move(*top);
  }
  std::shared_ptr<const SearchIndex> index;
  {
    std::shared_lock lock(index_mutex_);
    index = index_;
  }
  if (!index) return {};
  return index->search(query, limit, habit);
}

std::optional<items::Item> Engine::item(std::string_view key) const {
  std::shared_ptr<const SearchIndex> index;
  {
    std::shared_lock lock(index_mutex_);
    index = index_;
  }
  if (!index) return std::nullopt;
  return index->item(key);
}

std::optional<SystemItemView> Engine::system_item(std::string_view key) const {
  std::shared_ptr<const SearchIndex> index;
  {
    std::shared_lock lock(index_mutex_);
    index = index_;
  }
  if (!index) return std::nullopt;
  return index->system_item(key);
}

std::optional<std::vector<command_type::CommandDto>> Engine::command_dtos() {
  auto library = service();
  if (!library) return std::nullopt;
  auto commands = library->commands();
  auto bound = bindings();
  std::vector<command_type::CommandDto> out;
  out.reserve(commands.size());
  for (auto& command : commands) {
    std::optional<command_type::Binding> binding;
    if (auto it = bound.find(command.id); it != bound.end()) binding = it->second;
    out.push_back(command_type::CommandDto::from_command(std::move(command), std::move(binding)));
  }
  return out;
}

fs::path Engine::alfred_dir() const {
  if (config_.alfred_dir) return *config_.alfred_dir;
  return alfred::default_alfred_dir(home_);
}

std::uint64_t Engine::catalog_size() const {
  std::lock_guard lock(catalog_mutex_);
  return catalog_.apps().size();
}

std::optional<catalog::AppEntry> Engine::app(std::string_view key) const {
  std::lock_guard lock(catalog_mutex_);
  if (const auto* entry = catalog_.get(key)) return *entry;
  return std::nullopt;
}

}  // namespace quorvel_mac_core::engine
