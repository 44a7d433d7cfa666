#include <quorvel_core/thread_name.hpp>

#include <sys/stat.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/engine_texts.hpp"
#include "engine/macdb_backup.hpp"
#include "launch/launch.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/environment.hpp"

namespace quorvel_mac_core::engine {
namespace fs = std::filesystem;

namespace {

catalog::AppEntry from_cache(macdb::CachedApp row) {
  return catalog::AppEntry{
      std::move(row.key),   std::move(row.bundle_id),
      std::move(row.path),  std::move(row.file_stem),
      std::move(row.title), std::move(row.names),
      row.mtime_ns,         row.from_spotlight ? catalog::AppSource::Spotlight : catalog::AppSource::Scan};
}

constexpr std::chrono::seconds kRootCheckInterval{2};
// How often folders the watcher could not cover are rescanned instead.
constexpr std::chrono::seconds kUnwatchedRescanInterval{30};

// A delay long enough to mean "never" without overflowing the clock's arithmetic.
std::chrono::milliseconds bounded_delay(std::uint64_t ms) {
  constexpr std::uint64_t kLimit = 1ull << 40;
  return std::chrono::milliseconds(static_cast<std::int64_t>(ms > kLimit ? kLimit : ms));
}

void background_scan(std::weak_ptr<Engine> weak, std::shared_ptr<const Engine::StopSignal> stop,
                     std::uint64_t delay_ms) {
  quorvel_core::set_current_thread_name("quorvel-scan");
  if (delay_ms > 0 && stop->wait_for(bounded_delay(delay_ms))) return;
  auto engine = weak.lock();
  if (!engine || stop->stopped()) return;
  engine->full_scan();
  if (stop->stopped()) return;
  engine->refresh_shortcuts();
}

// A root as the monitor last saw it: a root deleted and made again, or replaced by a rename, is another folder
// that the watcher does not follow.
struct RootIdentity {
  fs::path path;
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const RootIdentity&, const RootIdentity&) = default;
};

std::vector<RootIdentity> identities(const std::vector<fs::path>& roots) {
  std::vector<RootIdentity> out;
  for (const auto& root : roots) {
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) out.push_back({root, st.st_dev, st.st_ino});
  }
  return out;
}

std::string watch_limit_text() {
  std::string limit;
  std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
  return limit.empty() ? "unknown" : limit;
}

void watch_root_presence(std::weak_ptr<Engine> weak, std::shared_ptr<const Engine::StopSignal> stop) {
  quorvel_core::set_current_thread_name("quorvel-roots");
  std::vector<RootIdentity> previous;
  {
    auto engine = weak.lock();
    if (!engine) return;
    previous = identities(engine->scan_roots());
  }
  bool limit_reported = false;
  auto last_rescan = std::chrono::steady_clock::now();
  while (!stop->wait_for(kRootCheckInterval)) {
    auto engine = weak.lock();
    if (!engine) return;
    auto current = identities(engine->scan_roots());
    if (current != previous) {
      engine->log().info("scan roots changed: " + std::to_string(previous.size()) + " -> " +
                         std::to_string(current.size()) + " present");
      previous = std::move(current);
      engine->restart_watcher();
      engine->full_scan();
      last_rescan = std::chrono::steady_clock::now();
      continue;
    }
    if (engine->watches_everything()) continue;
    if (!limit_reported) {
      limit_reported = true;
      engine->log().warn(
          "application folders not all watched (inotify limit fs.inotify.max_user_watches = " + watch_limit_text() +
          "): they are rescanned every " + std::to_string(kUnwatchedRescanInterval.count()) + " s instead");
    }
    if (std::chrono::steady_clock::now() - last_rescan >= kUnwatchedRescanInterval) {
      engine->full_scan();
      last_rescan = std::chrono::steady_clock::now();
    }
  }
}

// The index's large arrays are made anew on every change of the library. glibc raises its mmap threshold after
// the first large block is freed and then carves such arrays out of the heap, where the holes they leave stay
// resident; with the threshold fixed each keeps a mapping of its own, given back to the system when freed.
void keep_large_blocks_mapped() {
#ifdef __GLIBC__
  static const bool done = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
  (void)done;
#endif
}

// Failures the library service heals itself go to the engine log, as long as the log lives.
quorvel_runtime::ServiceOptions library_options(const std::shared_ptr<logging::Logger>& log) {
  quorvel_runtime::ServiceOptions options;
  options.log = [weak = std::weak_ptr<logging::Logger>(log)](std::string_view line) {
    if (auto target = weak.lock()) target->warn(line);
  };
  return options;
}

}  // namespace

quorvel_runtime::ServiceOptions Engine::service_options() const { return library_options(log_); }

Engine::Engine(EngineConfig config, paths::DataDirs dirs, fs::path home, std::shared_ptr<logging::Logger> log,
               EventSink sink, EngineParts parts, settings::Settings settings,
               std::optional<quorvel_runtime::Service> service, macdb::MacDb macdb, catalog::Catalog catalog)
    : config_(std::move(config)),
      dirs_(std::move(dirs)),
      home_(std::move(home)),
      log_(std::move(log)),
      sink_(std::move(sink)),
      platform_(std::move(parts.platform)),
      search_services_(std::move(parts.search)),
      read_bundle_(std::move(parts.read_bundle)),
      settings_(std::move(settings)),
      catalog_(std::move(catalog)),
      macdb_(std::move(macdb)),
      service_(std::move(service)),
      sync_host_(config_.sync_helper) {}

void Engine::StopSignal::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  source_.request_stop();
  changed_.notify_all();
}

bool Engine::StopSignal::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool Engine::StopSignal::wait_for(std::chrono::milliseconds delay) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, delay, [this] { return stopped_; });
}

void Engine::StopSignal::wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_; });
}

template <class F>
bool Engine::start_thread(F body) {
  try {
    std::lock_guard lock(threads_mutex_);
    threads_.emplace_back(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void Engine::join_threads() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(threads_mutex_);
    threads = std::move(threads_);
    threads_.clear();
  }
  for (auto& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else if (thread.joinable()) {
      thread.join();
    }
  }
}

void Engine::shutdown() {
  sync_host_.shutdown();
  stop_->stop();
  // What the user typed for a shortcut does not outlive the engine.
  launch::remove_pending_inputs();
  // The root monitor may start a watcher, so it ends first.
  join_threads();
  std::unique_ptr<watch::AppWatcher> watcher;
  {
    std::lock_guard lock(watcher_mutex_);
    watcher = std::move(watcher_);
  }
  watcher.reset();
}

Engine::~Engine() {
  // The sync runner holds the library; it lets go once the helper and the runner are stopped.
  sync_host_.shutdown();
  // Background threads hold only weak references between steps. They are told to stop and joined, except the
  // one this destructor may run on (it dropped the last reference).
  stop_->stop();
  join_threads();
  // The watcher's destructor does not wait for its thread when it runs on that thread.
  {
    std::lock_guard lock(watcher_mutex_);
    watcher_.reset();
  }
  // The writer thread never holds the engine, so waiting for it to close quorvel.db cannot wait on ourselves.
  if (service_) {
    auto finished = service_->writer_finished();
    service_.reset();
    finished.wait();
  }
}

Result<std::shared_ptr<Engine>> Engine::open(EngineConfig config, EventSink sink, EngineParts parts) {
  keep_large_blocks_mapped();
  fs::path home = paths::home_folder();
  auto dirs = paths::DataDirs::resolve(config.mode, home.string(), config.data_dir);
  if (auto ensured = dirs.ensure(); !ensured) return std::unexpected(ensured.error());

  auto shared_log = std::make_shared<logging::Logger>(dirs.log_dir / "quorvel.log");
  logging::Logger& log = *shared_log;
  log.info("engine open, version " + std::string(kVersion));
  launch::remove_stale_inputs();
  std::vector<std::string> warnings;

  auto loaded = settings::Settings::load(dirs.settings, config.mode);
  if (loaded.message) {
    log.warn("settings file damaged, defaults restored");
    warnings.push_back(*loaded.message);
  }

  std::optional<quorvel_runtime::Service> service;
  std::string open_failure;
  if (auto opened = quorvel_runtime::Service::open(dirs.data_dir, library_options(shared_log))) {
    service = std::move(*opened);
  } else {
    open_failure = std::move(opened.error());
    // A full or failing disk is no damage: the user is told to make room, not to pick a backup.
    const bool environment = quorvel_store::is_environment_failure(open_failure);
    log.warn(std::string(environment ? "command library cannot be opened for now: "
                                     : "command library unavailable, "
                                       "needs recovery: ") +
             open_failure);
    warnings.emplace_back(environment ? quorvel_runtime::texts::library_blocked_by_disk : texts::kLibraryUnavailable);
  }

  if (auto unusable = sweep_backups_folder(dirs.backups)) {
    log.warn("backups folder unusable, changes are saved without copies: " + *unusable);
    warnings.emplace_back(texts::kBackupsUnusable);
  }

  auto opened_macdb = macdb::MacDb::open_or_replace(dirs.macdb, dirs.backups);
  if (!opened_macdb) return std::unexpected(opened_macdb.error());
  macdb::MacDb db = std::move(opened_macdb->db);
  if (const auto& kept = opened_macdb->set_aside) {
    const auto& copy = opened_macdb->restored_from;
    log.warn("mac.db damaged, kept as " + kept->filename().string() + ", " +
             (copy ? "restored from " + copy->filename().string() : std::string("no sound copy, a new one created")));
    warnings.emplace_back(copy ? texts::kMacDbRestored : texts::kMacDbReplaced);
    defer_daily_backup(db, log);
  } else {
    daily_backup(db, dirs.backups, log);
  }

  std::vector<catalog::AppEntry> cached;
  if (auto rows = db.load_app_cache()) {
    for (auto& row : *rows) cached.push_back(from_cache(std::move(row)));
  } else {
    log.warn("app cache unreadable, cleared");
    (void)db.clear_app_cache();
  }

  if (!parts.search->load_system_items(config.resources_dir)) {
    log.warn("system items unavailable");
    warnings.emplace_back(texts::kSystemItemsUnavailable);
  }

  std::uint64_t scan_delay = config.scan_delay_ms;
  std::shared_ptr<Engine> engine(new Engine(std::move(config), std::move(dirs), std::move(home), shared_log,
                                            std::move(sink), std::move(parts), std::move(loaded.settings),
                                            std::move(service), std::move(db), catalog::Catalog(std::move(cached))));
  engine->set_library_open_failure(std::move(open_failure));
  engine->rebuild_index();

  for (const auto& message : warnings) engine->emit(events::Warning{message});
  engine->prune_bindings();

  if (!engine->start_thread([weak = std::weak_ptr<Engine>(engine), stop = engine->stop_, scan_delay] {
        background_scan(weak, stop, scan_delay);
      })) {
    engine->scanning_ = false;
    engine->log_->warn("could not start scan thread");
  }
  engine->restart_watcher();
  if (!engine->start_thread(
          [weak = std::weak_ptr<Engine>(engine), stop = engine->stop_] { watch_root_presence(weak, stop); })) {
    engine->log_->warn("could not start root monitor");
  }

  // Sync starts only when it is switched on, a helper exists and an account session is kept.
  engine->sync_host_.start_if_enabled(engine);
  return engine;
}

}  // namespace quorvel_mac_core::engine
