/*
 * Manages the engine's connection to the sync helper program and the background runner that syncs
 * through it, and keeps the state of unlocking, recovery and restore. Calls share one caller once
 * it exists; call_stateless borrows it while a runner is active and otherwise uses a client of its
 * own for one call. One mutex guards the shared state and is released around slow work, so the
 * methods that take it again test the shutdown flag anew. Shutdown sets that flag for good, stops
 * the helpers and then the runner.
 */
#include "quorvel_mac_core/sync_host.hpp"

#include <unistd.h>

#include <system_error>
#include <thread>

#include <quorvel_sync_host/caller_gateway.hpp>

#include "operations/api_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "sync/sync_host_texts.hpp"
#include "sync/sync_service.hpp"

namespace quorvel_mac_core::sync_host {

namespace client = quorvel_sync_host::client;
namespace runner = quorvel_sync_host::runner;
namespace fs = std::filesystem;

namespace {

constexpr auto runner_tick = std::chrono::seconds(60);
constexpr std::uint64_t default_start_delay_ms = 5'000;

// The answer to work that is asked for once shutdown has begun.
std::unexpected<CoreError> exiting() {
  return std::unexpected(CoreError::cloud("protocol", std::string(api::texts::kExiting)));
}
std::unexpected<CoreError> no_cloud() { return fail(ErrorCode::unsupported, std::string(api::texts::kNoCloud)); }

CoreError from_call(const client::SyncCallError& error) { return CoreError::from_sync_call(error.code, error.message); }

// With the error_code overload, a path that cannot be examined counts as no session and does not
// throw.
bool has_session(engine::Engine& engine) {
  std::error_code ec;
  return fs::is_regular_file(engine.dirs().data_dir / "sync" / "session.bin", ec);
}

}  // namespace

PendingRecovery& PendingRecovery::operator=(PendingRecovery&& other) noexcept {
  // Without this test, assigning an object to itself would overwrite its own key with '0'
  // characters.
  if (this != &other) {
    std::fill(key.begin(), key.end(), '0');
    key = std::move(other.key);
    groups = other.groups;
  }
  return *this;
}

PendingRecovery::~PendingRecovery() {
  // Overwritten in place before the memory is released; volatile keeps the stores.
  volatile char* bytes = key.data();
  for (std::size_t i = 0; i < key.size(); ++i) bytes[i] = '0';
}

// Safe to follow an explicit shutdown: the second run finds client_ and runner_ already taken.
SyncHost::~SyncHost() { shutdown(); }

// Looks at the file system on each call, so a helper that appears or disappears while the program
// runs is noticed. The regular-file test is needed because X_OK also succeeds for a folder that
// may be entered.
bool SyncHost::available() const {
  std::error_code ec;
  return helper_ && fs::is_regular_file(*helper_, ec) && ::access(helper_->c_str(), X_OK) == 0;
}

// Returns the shared connection and creates it on first use. An existing one is returned without
// looking at the helper file or the install id again.
Result<std::shared_ptr<client::Caller>> SyncHost::caller(engine::Engine& engine) {
  {
    std::lock_guard lock(mutex_);
    if (shutting_down_) return exiting();
    if (caller_) return caller_;
  }
  if (!available()) return no_cloud();
  // Read without the host lock: the read waits for the library's writer thread.
  auto install_id = engine.kv_get("install_id");
  if (!install_id) return std::unexpected(install_id.error());
  if (!*install_id) return fail(ErrorCode::database, std::string(texts::no_install_id));
  std::lock_guard lock(mutex_);
  // The lock was free during the read above, so shutdown may have begun or another thread may have
  // made the caller. Both are tested again, and the first caller stored is the one everybody gets.
  if (shutting_down_) return exiting();
  if (!caller_) {
    client_ = std::make_shared<client::SyncClient>(
        client::Config::make(*helper_, engine.dirs().data_dir, engine.config().sync_server, **install_id));
    caller_ = client_;
  }
  return caller_;
}

// Works without an install id and passes no server, only the data folder. The shared caller is
// used only while a runner is active; a caller without a runner still leads to a client for this
// one call.
Result<nlohmann::json> SyncHost::call_stateless(engine::Engine& engine, const std::string& operation,
                                                const nlohmann::json& args) {
  std::shared_ptr<client::Caller> running;
  {
    std::lock_guard lock(mutex_);
    if (shutting_down_) return exiting();
    if (runner_ && caller_) running = caller_;
  }
  if (running) {
    auto answer = running->call(operation, args);
    if (!answer) return std::unexpected(from_call(answer.error()));
    return std::move(*answer);
  }
  if (!available()) return no_cloud();
  client::Config config;
  config.program = *helper_;
  config.args = {"--data-dir", engine.dirs().data_dir.string()};
  auto one_shot = std::make_shared<client::SyncClient>(std::move(config));
  // Declared before registration and so destroyed after it: the client leaves the host's list
  // before this guard acts on it.
  client::ShutdownOnDrop guard(*one_shot);
  // Known to the host while its call runs, so that close stops this helper too.
  struct Registration {
    SyncHost& host;
    std::shared_ptr<client::SyncClient> client;
    ~Registration() {
      std::lock_guard lock(host.mutex_);
      std::erase(host.one_shots_, client);
    }
  } registration{*this, one_shot};
  {
    std::lock_guard lock(mutex_);
    // The inner lock is released before registration's destructor takes the same mutex, so this
    // return cannot deadlock. Erasing a client that was not yet listed does nothing.
    if (shutting_down_) return exiting();
    one_shots_.push_back(one_shot);
  }
  auto answer = one_shot->call(operation, args);
  if (!answer) return std::unexpected(from_call(answer.error()));
  return std::move(*answer);
}

// A setting that is unreadable, absent or other than "1", a missing helper and a missing session
// all end this without a message. Only a start that was tried and failed is logged.
void SyncHost::start_if_enabled(const std::shared_ptr<engine::Engine>& engine) {
  auto enabled = engine->kv_get("sync_enabled");
  if (!enabled || !*enabled || **enabled != "1") return;
  if (!available() || !has_session(*engine)) return;
  const auto delay = std::chrono::milliseconds(engine->config().sync_start_delay_ms.value_or(default_start_delay_ms));
  if (!start_runner(engine, delay)) engine->log().warn("sync thread not started");
}

// Does nothing and succeeds when a runner is already active; the delay is then ignored.
Result<void> SyncHost::start_runner(const std::shared_ptr<engine::Engine>& engine, std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    if (runner_) return {};
  }
  auto connection = caller(*engine);
  if (!connection) return std::unexpected(connection.error());
  auto library = api::service(*engine);
  if (!library) return std::unexpected(library.error());

  // The callbacks stay with the runner, which this host keeps. A shared pointer in them would hold
  // the engine alive for as long as the runner exists, so each callback locks the weak one and
  // gives up if the engine is gone.
  std::weak_ptr<engine::Engine> weak = engine;
  // One command's binding at a time: a pass asks once per command it sends.
  auto lookup = [weak](std::int64_t id) -> std::optional<command_type::Binding> {
    auto alive = weak.lock();
    if (!alive) return std::nullopt;
    return alive->binding(id);
  };
  auto reporter = [weak](const RunStatus& status) {
    auto alive = weak.lock();
    if (!alive) return;
    alive->sync_host().report(status);
    alive->emit_sync_status();
    // Closing the engine waits for the library this thread still holds, so its last reference never ends here.
    if (alive.use_count() == 1) std::thread([last = std::move(alive)] {}).detach();
  };
  auto warn = [weak](std::string_view line) {
    if (auto alive = weak.lock()) alive->log().warn(line);
  };
  auto started =
      runner::start(std::make_shared<sync_service::MacSyncService>(*library, lookup),
                    std::make_shared<client::CallerGateway>(*connection), delay, runner_tick, reporter, warn);
  if (!started) return fail(ErrorCode::internal, std::string(texts::runner_not_started));

  // The runner was started without the lock, so shutdown or another start may have come first. The
  // surplus runner is stopped after unlocking, because its reporter takes this mutex in report and
  // could otherwise deadlock with the stop.
  std::unique_lock lock(mutex_);
  if (shutting_down_ || runner_) {
    lock.unlock();
    started->stop();
    return {};
  }
  runner_.emplace(std::move(*started));
  return {};
}

Result<void> SyncHost::start_now(const std::shared_ptr<engine::Engine>& engine) {
  if (auto started = start_runner(engine, std::chrono::milliseconds(0)); !started) return started;
  // A runner that was already active has not seen the zero delay, so it has to be asked for a pass
  // explicitly.
  run_now();
  return {};
}

// The runner is swapped out under the lock and stopped outside it, which lets its last report
// still take the mutex. True also when there was no runner to stop.
bool SyncHost::stop_runner() {
  std::optional<runner::Runner> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(runner_);
  }
  return !taken || taken->stop();
}

// Without an active runner the message is dropped, not kept for a later one.
void SyncHost::send(runner::Message message) {
  std::lock_guard lock(mutex_);
  if (runner_) runner_->send(std::move(message));
}

bool SyncHost::run_now() {
  std::lock_guard lock(mutex_);
  if (!runner_) return false;
  runner_->run_now();
  return true;
}

void SyncHost::notify_local_change() { send(quorvel_sync::schedule::LocalChange{runner::now_ms()}); }
void SyncHost::notify_resumed() { send(quorvel_sync::schedule::Resumed{runner::now_ms()}); }

void SyncHost::report(const RunStatus& status) {
  std::lock_guard lock(mutex_);
  last_status_ = status;
}

RunStatus SyncHost::last_status() const {
  std::lock_guard lock(mutex_);
  return last_status_;
}

// The steady clock keeps the wait independent of changes to the system time.
std::optional<std::uint64_t> SyncHost::unlock_wait() {
  std::lock_guard lock(mutex_);
  return unlock_guard_.wait_left(std::chrono::steady_clock::now());
}

void SyncHost::unlock_failed() {
  std::lock_guard lock(mutex_);
  unlock_guard_.failed(std::chrono::steady_clock::now());
}

void SyncHost::unlock_succeeded() {
  std::lock_guard lock(mutex_);
  unlock_guard_.succeeded();
}

// Claims the single unlock slot. After true, the caller must reach end_unlock_attempt on every
// path, since a claim left behind refuses all later attempts.
bool SyncHost::begin_unlock_attempt() {
  std::lock_guard lock(mutex_);
  if (unlock_in_flight_) return false;
  unlock_in_flight_ = true;
  return true;
}

void SyncHost::end_unlock_attempt() {
  std::lock_guard lock(mutex_);
  unlock_in_flight_ = false;
}

void SyncHost::set_recovery(std::string key, std::array<std::uint32_t, 4> groups) {
  std::lock_guard lock(mutex_);
  // The reset runs the destructor, which overwrites the earlier key before the new one is put in
  // its place. A new key also starts out unconfirmed.
  pending_recovery_.reset();
  pending_recovery_.emplace(std::move(key), groups);
  recovery_confirmed_ = false;
}

void SyncHost::recovery_done() {
  std::lock_guard lock(mutex_);
  pending_recovery_.reset();
  recovery_confirmed_ = true;
}

bool SyncHost::recovery_confirmed() const {
  std::lock_guard lock(mutex_);
  return recovery_confirmed_;
}

// Drops the key but leaves recovery_confirmed_ as it was, unlike recovery_done and forget_account.
void SyncHost::discard_recovery() {
  std::lock_guard lock(mutex_);
  pending_recovery_.reset();
}

// Clears the recovery and restore state. The runner, the caller and the unlock guard are not
// touched.
void SyncHost::forget_account() {
  std::lock_guard lock(mutex_);
  pending_recovery_.reset();
  recovery_confirmed_ = false;
  restore_ = RestoreCache{};
}

void SyncHost::shutdown() {
  std::vector<std::shared_ptr<client::SyncClient>> clients;
  {
    std::lock_guard lock(mutex_);
    // From here on caller and call_stateless refuse, so no client can be added after the list
    // below has been collected.
    shutting_down_ = true;
    // The runner learns first, so that the failure a pass in flight meets when its helper is stopped below is
    // taken for what it is, our own stop, and not recorded as the pass's outcome.
    if (runner_) runner_->request_stop();
    caller_.reset();
    if (client_) clients.push_back(std::move(client_));
    clients.insert(clients.end(), one_shots_.begin(), one_shots_.end());
  }
  // The helpers are stopped without the lock, because a one-shot call that ends needs the mutex to
  // take itself off the list. The shared pointers in clients keep these raw pointers valid even if
  // such a call finishes meanwhile.
  std::vector<client::SyncClient*> stopping;
  for (const auto& client : clients) stopping.push_back(client.get());
  client::SyncClient::shutdown_all(stopping);
  clients.clear();
  // Comes last: a pass that waits for a helper's answer could hold this up if the helper were
  // still running.
  stop_runner();
}

bool SyncHost::shutting_down() const {
  std::lock_guard lock(mutex_);
  return shutting_down_;
}

}  // namespace quorvel_mac_core::sync_host
