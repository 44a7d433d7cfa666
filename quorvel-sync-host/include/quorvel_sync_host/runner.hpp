#pragma once
// The sync runner: one thread, "quorvel-sync-engine", that feeds what happens into the scheduler, runs a pass
// when one is due or asked for, and reports every pass. The thread owns everything it touches (service,
// gateway, scheduler); once stopped it writes nothing more to the library and reports nothing, so a pass that
// outlives `stop` in a detached thread cannot act for an engine that is gone.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "quorvel_sync/engine.hpp"
#include "quorvel_sync/schedule.hpp"
#include "quorvel_sync_host/sync_service.hpp"

namespace quorvel_sync_host::runner {

// Wall-clock milliseconds since the Unix epoch; 0 for a clock set before 1970.
std::int64_t now_ms();

struct RunStatus {
  std::optional<std::string> error;  // the user text of the last failure
  std::int64_t at_ms = 0;
  bool running = false;
  bool ok = false;
  bool paused = false;  // the last pass failed with "locked"
  friend bool operator==(const RunStatus&, const RunStatus&) = default;
};

struct RunNow {};
struct Stop {};
using Message = std::variant<quorvel_sync::schedule::SyncEvent, RunNow, Stop>;

using Reporter = std::function<void(const RunStatus&)>;

struct Channel;  // the runner's message queue, unbounded: sending never blocks

class Runner {
 public:
  Runner(Runner&&) noexcept;
  Runner& operator=(Runner&&) noexcept;
  ~Runner();

  void send(Message message);
  void run_now() { send(RunNow{}); }
  // Marks the runner stopped and sends stop without waiting: from here on a failing pass records nothing, so
  // whoever stops the helper under a pass in flight says so first.
  void request_stop();
  // Sends stop and waits at most 2 s: true when the thread ended cleanly (or there was none).
  bool stop();

 private:
  friend std::expected<Runner, std::string> start(std::shared_ptr<SyncService>,
                                                  std::shared_ptr<quorvel_sync::engine::Gateway>,
                                                  std::chrono::milliseconds, std::chrono::milliseconds, Reporter,
                                                  quorvel_sync::engine::Warn);
  struct Shared;
  Runner(std::shared_ptr<Channel> channel, std::shared_ptr<Shared> shared, std::thread thread);

  std::shared_ptr<Channel> channel_;
  std::shared_ptr<Shared> shared_;
  std::optional<std::thread> thread_;
};

// Starts the thread; the error when the system refused one.
std::expected<Runner, std::string> start(std::shared_ptr<SyncService> service,
                                         std::shared_ptr<quorvel_sync::engine::Gateway> gateway,
                                         std::chrono::milliseconds delay, std::chrono::milliseconds tick,
                                         Reporter reporter, quorvel_sync::engine::Warn warn = {});

// One pass for this device's space, with its bookkeeping in the sync key-value table. `stopped` is checked after
// the upload: a pass whose runner was stopped meanwhile writes nothing more.
quorvel_sync::engine::Result<void> sync_once(SyncService& service, quorvel_sync::engine::Gateway& gateway, bool full,
                                             const quorvel_sync::engine::Warn& warn, const std::atomic<bool>& stopped);

}  // namespace quorvel_sync_host::runner
