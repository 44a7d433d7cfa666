// The engine's single owner of everything that lives between account operations and sync passes: the helper
// connection, the sync runner and its last status, the recovery key waiting for confirmation, the unlock
// throttle, the restore cache and the shutting-down flag, all behind one mutex. The mutex is never held while a
// helper call is in flight, while the runner is stopped or while the status is emitted.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <quorvel_sync_host/client.hpp>
#include <quorvel_sync_host/restore.hpp>
#include <quorvel_sync_host/runner.hpp>
#include <quorvel_sync_host/unlock_guard.hpp>

#include "quorvel_mac_core/error.hpp"

namespace quorvel_mac_core::engine {
class Engine;
}

namespace quorvel_mac_core::sync_host {

using quorvel_sync_host::runner::RunStatus;

// A recovery key shown once and the four groups the user must type back. Its text is overwritten with "0"
// characters before it is freed.
struct PendingRecovery {
  std::string key;
  std::array<std::uint32_t, 4> groups{};
  PendingRecovery() = default;
  PendingRecovery(std::string k, std::array<std::uint32_t, 4> g) : key(std::move(k)), groups(g) {}
  PendingRecovery(PendingRecovery&&) = default;
  PendingRecovery& operator=(PendingRecovery&& other) noexcept;
  PendingRecovery(const PendingRecovery&) = delete;
  PendingRecovery& operator=(const PendingRecovery&) = delete;
  ~PendingRecovery();
};

// What the restore screens last loaded: the sources, whether this installation was a device then, and the versions
// fetched per source index.
struct RestoreCache {
  std::vector<quorvel_sync_host::account::Source> sources;
  bool had_device = false;
  std::map<std::size_t, std::vector<quorvel_sync_host::account::Version>> versions;
};

class SyncHost {
 public:
  explicit SyncHost(std::optional<std::filesystem::path> helper) : helper_(std::move(helper)) {}
  ~SyncHost();
  SyncHost(const SyncHost&) = delete;
  SyncHost& operator=(const SyncHost&) = delete;

  // True exactly when a helper program is configured and names an existing, executable regular file.
  bool available() const;
  // The cached helper connection, created on first use (no process starts until its first call).
  Result<std::shared_ptr<quorvel_sync_host::client::Caller>> caller(engine::Engine& engine);
  // One helper call that needs no account: the running account connection, or a one-shot helper.
  Result<nlohmann::json> call_stateless(engine::Engine& engine, const std::string& operation,
                                        const nlohmann::json& args);

  // At engine open: starts the runner when sync is on, the helper is available and a session is kept.
  void start_if_enabled(const std::shared_ptr<engine::Engine>& engine);
  Result<void> start_runner(const std::shared_ptr<engine::Engine>& engine, std::chrono::milliseconds delay);
  Result<void> start_now(const std::shared_ptr<engine::Engine>& engine);
  // Stops the runner (at most 2 s); true when there was none or it ended cleanly.
  bool stop_runner();
  // Whether a runner exists; it is asked for a pass at once.
  bool run_now();
  void notify_local_change();
  void notify_resumed();
  RunStatus last_status() const;

  // ---- account state kept between operations ----
  std::optional<std::uint64_t> unlock_wait();
  void unlock_failed();
  void unlock_succeeded();
  // One unlock or verify attempt at a time: false while another is waiting for the helper.
  bool begin_unlock_attempt();
  void end_unlock_attempt();
  void set_recovery(std::string key, std::array<std::uint32_t, 4> groups);
  void recovery_done();
  bool recovery_confirmed() const;
  void discard_recovery();
  void forget_account();
  template <class F>
  auto with_restore(F&& action) {
    std::lock_guard lock(mutex_);
    return action(restore_);
  }
  template <class F>
  auto with_recovery(F&& action) {
    std::lock_guard lock(mutex_);
    return action(pending_recovery_);
  }

  // From now on every helper use answers that the app is exiting; every helper it started (one-shot ones too)
  // is stopped within one grace, and the runner after them.
  void shutdown();
  bool shutting_down() const;

 private:
  void report(const RunStatus& status);
  void send(quorvel_sync_host::runner::Message message);

  const std::optional<std::filesystem::path> helper_;
  mutable std::mutex mutex_;
  std::optional<quorvel_sync_host::runner::Runner> runner_;
  RestoreCache restore_;
  RunStatus last_status_;
  std::optional<PendingRecovery> pending_recovery_;
  quorvel_sync_host::account::UnlockGuard unlock_guard_;
  std::shared_ptr<quorvel_sync_host::client::Caller> caller_;
  std::shared_ptr<quorvel_sync_host::client::SyncClient> client_;
  // The one-shot helpers whose calls are running.
  std::vector<std::shared_ptr<quorvel_sync_host::client::SyncClient>> one_shots_;
  bool recovery_confirmed_ = false;
  bool unlock_in_flight_ = false;
  bool shutting_down_ = false;
};

}  // namespace quorvel_mac_core::sync_host
