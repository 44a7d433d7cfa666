/*
 * Holds the engine's access to its changeable state: the settings, the handle of the command
 * library and mac.db with its bindings, launches and habits. Settings, library handle and mac.db
 * are guarded by separate mutexes, and callers get copies rather than references into the guarded
 * members. Where a change concerns the rest of the program, the lock is dropped before the index
 * is rebuilt or an event is emitted. Pruning is the one step here that holds two locks at once,
 * and it takes the mac.db lock before the library's.
 */
#include <chrono>

#include "engine/macdb_backup.hpp"
#include "operations/api_texts.hpp"
#include "quorvel_mac_core/engine.hpp"

namespace quorvel_mac_core::engine {
namespace {

std::uint64_t wall_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  // A system clock set before 1970 gives a negative count, which becomes 0 instead of wrapping to
  // a huge unsigned value.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

CoreError no_library() { return CoreError::make(ErrorCode::database, std::string(api::texts::kNoLibrary)); }

}  // namespace

settings::Settings Engine::settings() const {
  std::lock_guard lock(settings_mutex_);
  return settings_;
}

// `next` is also an output: its update-check time may be raised before it is saved. The two flags
// are written only after a successful save, so on an error they still hold what the caller put in
// them.
Result<void> Engine::replace_settings(settings::Settings& next, bool& roots_changed, bool& system_items_changed) {
  std::lock_guard lock(settings_mutex_);
  // The time of the last update check does not go backwards, since `next` may come from a copy
  // older than the latest check. With 500 kept, a `next` holding 300 or nothing is saved with 500,
  // while one holding 700 keeps 700.
  if (settings_.last_update_check_ms &&
      (!next.last_update_check_ms || *next.last_update_check_ms < *settings_.last_update_check_ms)) {
    next.last_update_check_ms = settings_.last_update_check_ms;
  }
  // Saving comes before the assignment below, so a failed save leaves the settings in memory
  // unchanged.
  if (auto saved = next.save(dirs_.settings); !saved) return saved;
  roots_changed = next.extra_scan_roots != settings_.extra_scan_roots ||
                  next.disabled_builtin_roots != settings_.disabled_builtin_roots;
  system_items_changed = next.disabled_system_items != settings_.disabled_system_items ||
                         next.enabled_dangerous_system_items != settings_.enabled_dangerous_system_items;
  settings_ = next;
  return {};
}

// The new time stays in memory even when the save fails. The outcome is carried out of the locked
// block so that the event is emitted without settings_mutex_ held.
void Engine::persist_last_check_ms(std::int64_t ms) {
  bool saved = false;
  {
    std::lock_guard lock(settings_mutex_);
    settings_.last_update_check_ms = ms;
    saved = settings_.save(dirs_.settings).has_value();
  }
  if (saved) {
    emit(events::SettingsChanged{});
  } else {
    log_->warn("failed to persist last_update_check_ms");
  }
}

// The copy lets callers wait for the library without holding service_mutex_; it is empty when no
// library is open.
std::optional<quorvel_runtime::Service> Engine::service() const {
  std::shared_lock lock(service_mutex_);
  return service_;
}

// Blocks until the library answers. A closed library, a refused submission, a missing answer and a
// failed one all come back as ErrorCode::database; only the first has a message of its own.
Result<std::optional<std::string>> Engine::kv_get(const std::string& key) {
  auto library = service();
  if (!library) return std::unexpected(no_library());
  auto submission = library->sync_kv_get_async(key);
  if (!submission) return std::unexpected(CoreError::from_sqlite());
  auto answer = submission->wait();
  if (!answer || !*answer) return std::unexpected(CoreError::from_sqlite());
  return std::move(**answer);
}

Result<void> Engine::kv_set(std::vector<std::pair<std::string, std::optional<std::string>>> pairs) {
  auto library = service();
  if (!library) return std::unexpected(no_library());
  auto submission = library->sync_kv_set_async(std::move(pairs));
  if (!submission) return std::unexpected(CoreError::from_sqlite());
  auto answer = submission->wait();
  if (!answer || !*answer) return std::unexpected(CoreError::from_sqlite());
  return {};
}

// An unreadable mac.db is logged and looks like an empty map, so callers cannot tell it from
// having no bindings.
std::map<std::int64_t, command_type::Binding> Engine::bindings() {
  auto all = with_macdb([](macdb::MacDb& db) { return db.bindings(); });
  if (!all) {
    log_->warn("command bindings unavailable");
    return {};
  }
  return std::move(*all);
}

std::optional<command_type::Binding> Engine::binding(std::int64_t id) {
  auto found = with_macdb([&](macdb::MacDb& db) { return db.binding(id); });
  if (!found) {
    log_->warn("command bindings unavailable");
    return std::nullopt;
  }
  return std::move(*found);
}

// Joins the library's command with its binding from mac.db. If the binding cannot be read, the
// command is still returned, without one.
std::optional<command_type::CommandDto> Engine::command_dto(std::int64_t id) {
  auto library = service();
  if (!library) return std::nullopt;
  auto command = library->find_command(id);
  if (!command) return std::nullopt;
  return command_type::CommandDto::from_command(std::move(*command), binding(id));
}

Result<void> Engine::set_binding(std::int64_t id, const std::optional<command_type::Binding>& binding) {
  return with_macdb([&](macdb::MacDb& db) { return db.set_binding(id, binding); });
}

void Engine::prune_bindings() {
  if (!has_service()) return;
  // The command ids are read while the sidecar lock is held, so a save that stores its new binding meanwhile
  // (its command already committed) is never pruned by a stale list.
  // Only the binding rows are checked, each by id in the published index.
  std::lock_guard lock(macdb_mutex_);
  auto bound = macdb_.bindings();
  if (!bound) {
    log_->warn("prune command bindings failed");
    return;
  }
  // These are the ids to keep. With bindings for 3, 5 and 8 and a library that has only 3 and 8,
  // the set is {3, 8} and the binding of 5 goes.
  std::set<std::int64_t> ids;
  {
    std::shared_lock service_lock(service_mutex_);
    // The library may have gone since the check at the top; leaving here keeps the bindings,
    // because no command can be confirmed.
    if (!service_) return;
    for (const auto& entry : *bound) {
      if (service_->has_command(entry.first)) ids.insert(entry.first);
    }
  }
  auto removed = macdb_.prune_bindings(ids);
  if (!removed) {
    log_->warn("prune command bindings failed");
  } else if (*removed > 0) {
    log_->info("pruned " + std::to_string(*removed) + " command bindings");
  }
}

// Launch and habit share one timestamp. A failed write is only logged, and a query that normalizes
// to nothing records no habit. The index is rebuilt after the lock is released, even if a write
// failed.
void Engine::record_launch(const std::string& key, const std::optional<std::string>& query) {
  std::uint64_t now = wall_ms();
  {
    std::lock_guard lock(macdb_mutex_);
    if (!macdb_.record_launch(key, now)) log_->warn("record launch failed");
    if (query) {
      if (auto normalized = macdb::normalize_query(*query)) {
        if (!macdb_.record_habit(*normalized, key, now)) log_->warn("record habit failed");
      }
    }
  }
  rebuild_index();
}

Result<std::filesystem::path> Engine::backup_macdb() {
  std::lock_guard lock(macdb_mutex_);
  // The mutex is held for the whole copy. The `engine::` prefix selects the free function instead
  // of this member.
  return engine::backup_macdb(macdb_, dirs_.backups);
}

// The event goes last, so a receiver that queries at once finds the bindings pruned and the index
// rebuilt.
void Engine::commands_changed() {
  prune_bindings();
  rebuild_index();
  sync_host_.notify_local_change();
  emit(events::CommandsChanged{});
}

nlohmann::json RootStatus::to_json() const {
  return nlohmann::json{{"builtin", builtin}, {"enabled", enabled}, {"exists", exists}, {"path", path.string()}};
}

std::string Engine::library_open_failure() const {
  std::lock_guard lock(open_failure_mutex_);
  return library_open_failure_;
}

void Engine::set_library_open_failure(std::string message) {
  std::lock_guard lock(open_failure_mutex_);
  library_open_failure_ = std::move(message);
}

}  // namespace quorvel_mac_core::engine
