// The one object behind an engine handle: configuration, folders, log, settings, catalogue, mac.db, the library
// service, the published search index, the folder watcher and the sync host, each changing field behind its
// own guard. Lock order: watcher, then settings; and catalogue, then sidecar, then library service (read), then
// Shortcuts (read). The index lock is never held with another; no event is emitted while a lock is held.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <quorvel_runtime/service.hpp>

#include "quorvel_mac_core/catalog.hpp"
#include "quorvel_mac_core/command_type.hpp"
#include "quorvel_mac_core/config.hpp"
#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/events.hpp"
#include "quorvel_mac_core/index_reaper.hpp"
#include "quorvel_mac_core/logging.hpp"
#include "quorvel_mac_core/macdb.hpp"
#include "quorvel_mac_core/paths.hpp"
#include "quorvel_mac_core/platform.hpp"
#include "quorvel_mac_core/review.hpp"
#include "quorvel_mac_core/search_services.hpp"
#include "quorvel_mac_core/settings.hpp"
#include "quorvel_mac_core/sync_host.hpp"
#include "quorvel_mac_core/watch.hpp"

namespace quorvel_mac_core::engine {

inline constexpr std::string_view kVersion = "0.4.0";
inline constexpr std::uint64_t kNoScanYet = ~0ull;

struct RootStatus {
  std::filesystem::path path;
  bool exists = false;
  bool builtin = false;
  bool enabled = false;
  nlohmann::json to_json() const;
  friend bool operator==(const RootStatus&, const RootStatus&) = default;
};

struct CatalogChanges {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
};

struct ScanSummary {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t changed = 0;
  std::uint64_t apps = 0;
  double ms = 0;
};

// What the engine is opened with besides its configuration.
struct EngineParts {
  std::shared_ptr<Platform> platform;
  std::shared_ptr<SearchServices> search;
  catalog::BundleReader read_bundle = bundle::read_bundle;  // how scans and the watcher read bundles
};

class Engine : public std::enable_shared_from_this<Engine> {
 public:
  static Result<std::shared_ptr<Engine>> open(EngineConfig config, EventSink sink, EngineParts parts);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- fixed after open ----
  const EngineConfig& config() const { return config_; }
  const paths::DataDirs& dirs() const { return dirs_; }
  const std::filesystem::path& home() const { return home_; }
  logging::Logger& log() { return *log_; }
  const Platform& platform() const { return *platform_; }
  sync_host::SyncHost& sync_host() { return sync_host_; }

  // Engine close: the sync host refuses helper work from now on, the background threads and the folder watcher
  // finish their step and are joined. A scan stops after the bundle it is reading and publishes nothing, and a
  // wait for a half-written bundle ends at once. The caller's reference keeps the engine alive meanwhile, so no
  // background thread is left holding the last one. The engine itself lives on until its last reference is gone.
  void shutdown();
  // Requested when close begins; scans and the watcher's waits look at it between bundles.
  std::stop_token stop_token() const { return stop_->token(); }

  // Shared with the background threads, which wait on it without holding the engine.
  class StopSignal {
   public:
    void stop();
    bool stopped() const;
    // Waits until `delay` has passed or stop() was called; true when stopped.
    bool wait_for(std::chrono::milliseconds delay) const;
    // Waits until stop() was called.
    void wait() const;
    // Requested by stop(), for work that only looks between its steps.
    std::stop_token token() const { return source_.get_token(); }

   private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopped_ = false;
    std::stop_source source_;
  };
  // Signalled when the last member is destroyed: the databases are closed and the threads the engine owns ended.
  std::shared_ptr<const StopSignal> destroyed_signal() const { return destroyed_.signal; }

  void emit(const EngineEvent& event) const { sink_.emit(event); }
  // Builds the sync status and emits it as "sync_status"; a status that cannot be read is logged, not sent.
  void emit_sync_status();

  // ---- settings ----
  settings::Settings settings() const;
  // Saves and replaces under the settings lock; answers the save's error and keeps the old record on failure.
  // The later of the stored and the given last update check is kept (a window's stale copy cannot move it back);
  // `next` becomes the record as stored.
  Result<void> replace_settings(settings::Settings& next, bool& roots_changed, bool& system_items_changed);
  // Sets the time in memory first, then saves; the time stays even when the save fails.
  void persist_last_check_ms(std::int64_t ms);

  // ---- library service ----
  std::optional<quorvel_runtime::Service> service() const;
  bool has_service() const { return service().has_value(); }
  // How the engine opens its library service: failures it heals are written to the engine log.
  quorvel_runtime::ServiceOptions service_options() const;
  // Runs `action` with the library-service slot under its write lock: nothing uses a library meanwhile.
  template <class F>
  auto with_service_slot(F&& action) {
    std::unique_lock lock(service_mutex_);
    return action(service_);
  }
  // The message of the last library open that failed; empty once one succeeded.
  std::string library_open_failure() const;
  void set_library_open_failure(std::string message);
  Result<std::optional<std::string>> kv_get(const std::string& key);
  Result<void> kv_set(std::vector<std::pair<std::string, std::optional<std::string>>> pairs);

  // ---- mac.db ----
  std::map<std::int64_t, command_type::Binding> bindings();
  // The binding of one command; none when it has none or it cannot be read (logged).
  std::optional<command_type::Binding> binding(std::int64_t id);
  Result<void> set_binding(std::int64_t id, const std::optional<command_type::Binding>& binding);
  void prune_bindings();
  void record_launch(const std::string& key, const std::optional<std::string>& query);
  Result<std::filesystem::path> backup_macdb();
  // Runs `action` with the sidecar database under its lock.
  template <class F>
  auto with_macdb(F&& action) {
    std::lock_guard lock(macdb_mutex_);
    return action(macdb_);
  }

  // Runs `action` with the catalogue under its lock.
  template <class F>
  auto with_catalog(F&& action) const {
    std::lock_guard lock(catalog_mutex_);
    return action(catalog_);
  }

  // ---- review sessions ----
  review::ReviewSessions& review_sessions() { return review_sessions_; }

  // ---- reactions ----
  void commands_changed();

  // ---- catalogue upkeep and search ----
  std::vector<RootStatus> root_status() const;
  std::vector<std::filesystem::path> scan_roots() const;
  ScanSummary full_scan();
  CatalogChanges replace_source(catalog::AppSource source, std::vector<catalog::AppEntry> entries,
                                std::uint64_t generation);
  void on_fs_change(const std::vector<std::filesystem::path>& paths, bool rescan);
  void restart_watcher();
  // False when the system's watch limit left folders unwatched (or no watcher runs): then only rescans see them.
  bool watches_everything();
  std::size_t refresh_shortcuts();
  void rebuild_index();
  std::vector<items::Item> search(std::string_view query, std::uint32_t limit);
  std::optional<items::Item> item(std::string_view key) const;
  std::optional<SystemItemView> system_item(std::string_view key) const;
  std::vector<SystemItemView> all_system_items() const { return search_services_->system_items(); }
  const SearchServices& search_services() const { return *search_services_; }
  std::optional<std::vector<command_type::CommandDto>> command_dtos();
  // One command with its binding, looked up by id; none without a library or such a command.
  std::optional<command_type::CommandDto> command_dto(std::int64_t id);
  std::filesystem::path alfred_dir() const;
  std::uint64_t catalog_size() const;
  std::optional<catalog::AppEntry> app(std::string_view key) const;
  std::uint64_t last_scan_ms() const { return last_scan_ms_.load(); }
  bool scanning() const { return scanning_.load(); }

 private:
  Engine(EngineConfig config, paths::DataDirs dirs, std::filesystem::path home, std::shared_ptr<logging::Logger> log,
         EventSink sink, EngineParts parts, settings::Settings settings,
         std::optional<quorvel_runtime::Service> service, macdb::MacDb macdb, catalog::Catalog catalog);

  // What an index is built from besides usage and the commands' texts: equal bases mean only usage changed.
  struct IndexBasis {
    std::optional<std::uint64_t> commands_generation;  // none without a library
    std::map<std::int64_t, command_type::Binding> bindings;
    std::uint64_t apps_generation = 0;  // the catalog's apps change only with it
    std::vector<std::string> shortcuts;
    std::set<std::string> hidden;
    std::vector<std::string> disabled_system_items;
    std::vector<std::string> enabled_dangerous_system_items;
    friend bool operator==(const IndexBasis&, const IndexBasis&) = default;
  };
  // The inputs and their basis; the commands only when asked for.
  IndexInputs collect_index_inputs(IndexBasis& basis, bool with_commands);
  // Nothing when stopped before every bundle Spotlight named was read.
  std::optional<std::vector<catalog::AppEntry>> spotlight_apps(const catalog::ScanContext& context) const;
  // The bundle reader and the close's stop, for one scan or one round of the watcher.
  catalog::ScanContext scan_context() const { return {read_bundle_, stop_->token()}; }
  void save_cache(const std::vector<catalog::AppEntry>& apps);
  // Starts a named background thread the destructor stops and joins; false when the system refused one.
  template <class F>
  bool start_thread(F body);
  // Joins the background threads but the one this runs on, which ends right after it.
  void join_threads();

  // Declared first so that it is destroyed last, after every database and thread the members own.
  struct DestroyedNotice {
    const std::shared_ptr<StopSignal> signal = std::make_shared<StopSignal>();
    ~DestroyedNotice() { signal->stop(); }
  };
  DestroyedNotice destroyed_;

  const EngineConfig config_;
  const paths::DataDirs dirs_;
  const std::filesystem::path home_;
  const std::shared_ptr<logging::Logger> log_;
  const EventSink sink_;
  const std::shared_ptr<Platform> platform_;
  const std::shared_ptr<SearchServices> search_services_;
  const catalog::BundleReader read_bundle_;

  mutable std::mutex settings_mutex_;
  settings::Settings settings_;

  mutable std::mutex catalog_mutex_;
  catalog::Catalog catalog_;
  std::uint64_t last_applied_scan_ = 0;  // under catalog_mutex_
  std::uint64_t apps_generation_ = 0;    // counts changes of catalog_; under catalog_mutex_
  std::atomic<std::uint64_t> scan_generation_{0};

  std::mutex macdb_mutex_;
  macdb::MacDb macdb_;

  mutable std::shared_mutex service_mutex_;
  std::optional<quorvel_runtime::Service> service_;
  mutable std::mutex open_failure_mutex_;
  std::string library_open_failure_;  // under open_failure_mutex_

  mutable std::shared_mutex shortcuts_mutex_;
  std::vector<std::string> shortcuts_;

  std::mutex index_build_mutex_;          // one build at a time, published in the order their inputs were taken
  std::optional<IndexBasis> last_basis_;  // under index_build_mutex_
  std::shared_ptr<const SearchIndex> retired_index_;  // replaced while a search held it; under index_build_mutex_
  mutable std::shared_mutex index_mutex_;
  std::shared_ptr<const SearchIndex> index_;
  IndexReaper reaper_;

  std::atomic<std::uint64_t> last_scan_ms_{kNoScanYet};
  std::atomic<bool> scanning_{true};

  std::mutex watcher_mutex_;
  std::unique_ptr<watch::AppWatcher> watcher_;

  review::ReviewSessions review_sessions_;

  sync_host::SyncHost sync_host_;

  const std::shared_ptr<StopSignal> stop_ = std::make_shared<StopSignal>();
  std::mutex threads_mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace quorvel_mac_core::engine
