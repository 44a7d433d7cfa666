/*
 * Runs sync passes on a thread of its own. start builds the channel and the shared flags and
 * launches run_thread, which waits for messages, feeds events and ticks to the scheduler and calls
 * run_pass when a run is due or asked for. Runner is the owner's handle: it sends messages and
 * stops the thread, using the stopped flag to cut a pass short and a Stop message to wake an idle
 * wait. The thread shares ownership of all it uses, so it can outlive the Runner.
 */
#include <exception>
#include <system_error>

#include "quorvel_core/thread_name.hpp"
#include "quorvel_sync_host/client.hpp"
#include "quorvel_sync_host/texts.hpp"
#include "runner/channel.hpp"

namespace quorvel_sync_host::runner {

namespace engine = quorvel_sync::engine;
namespace schedule = quorvel_sync::schedule;
using Steady = std::chrono::steady_clock;

namespace {

constexpr auto stop_wait = std::chrono::seconds(2);
constexpr auto stop_poll = std::chrono::milliseconds(10);

// After each helper call a stopped runner gives up at once instead of starting the next call.
class StopAwareGateway final : public engine::Gateway {
 public:
  // Holds references only; run_pass keeps it on the stack for the length of one pass.
  StopAwareGateway(engine::Gateway& inner, const std::atomic<bool>& stopped) : inner_(inner), stopped_(stopped) {}

  engine::Result<engine::PullPage> pull(const std::string& space, std::int64_t since, std::uint32_t limit) override {
    auto page = inner_.pull(space, since, limit);
    // The answer just received is discarded, and the error makes the engine end the pass.
    if (stopped_) return std::unexpected(stopped());
    return page;
  }
  engine::Result<std::vector<engine::PushResult>> push(
      const std::string& space, const std::vector<quorvel_sync::record::PlainRecord>& records) override {
    auto results = inner_.push(space, records);
    if (stopped_) return std::unexpected(stopped());
    return results;
  }

 private:
  static engine::GatewayError stopped() { return engine::GatewayError::make("protocol", std::string(texts::exiting)); }
  engine::Gateway& inner_;
  const std::atomic<bool>& stopped_;
};

}  // namespace

// Owned by both the Runner and the thread, so a detached thread can still set its flags after the
// Runner is gone.
struct Runner::Shared {
  std::atomic<bool> stopped{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> failed{false};  // the thread ended by an exception
};

namespace {

struct ThreadState {
  std::shared_ptr<SyncService> service;
  std::shared_ptr<engine::Gateway> gateway;
  std::chrono::milliseconds delay;
  std::chrono::milliseconds tick;
  Reporter reporter;
  engine::Warn warn;
};

void report(const ThreadState& state, const std::atomic<bool>& stopped, const RunStatus& status) {
  // Once stop was requested no new report begins. An empty reporter is allowed.
  if (!stopped && state.reporter) state.reporter(status);
}

void run_pass(ThreadState& state, const std::atomic<bool>& stopped, bool full, schedule::Scheduler& scheduler,
              std::optional<schedule::TimeMs>& due) {
  report(state, stopped, RunStatus{std::nullopt, now_ms(), true, false, false});
  StopAwareGateway gateway(*state.gateway, stopped);
  auto result = sync_once(*state.service, gateway, full, state.warn, stopped);
  const std::int64_t t = now_ms();
  // The scheduler learns the outcome before it is reported, and its answer replaces the earlier
  // due time.
  due = scheduler.on_event(schedule::Finished{t, result.has_value()});
  RunStatus status{std::nullopt, t, false, result.has_value(), false};
  if (!result) {
    // A locked result is shown as paused but still carries its error text.
    status.paused = result.error().code == "locked";
    status.error = client::user_message(result.error().code, result.error().message);
  }
  report(state, stopped, status);
}

void run_thread(ThreadState state, std::shared_ptr<Channel> channel, const std::atomic<bool>& stopped) {
  schedule::Scheduler scheduler;
  const auto t0 = Steady::now();
  // The first tick comes a full tick after the start delay: with a delay of 5 s and a tick of 60 s
  // it falls at 65 s.
  auto next_tick = t0 + state.delay + state.tick;
  std::vector<schedule::SyncEvent> early;
  std::optional<schedule::TimeMs> due;
  bool started = false;
  for (;;) {
    auto deadline = started ? next_tick : t0 + state.delay;
    if (started && due) {
      // due is wall-clock time while the channel waits on the steady clock, so only the remaining
      // time is carried over. A due time already past becomes 0 and the wait returns at once.
      const auto until_due = std::chrono::milliseconds(std::max<std::int64_t>(*due - now_ms(), 0));
      deadline = std::min(deadline, Steady::now() + until_due);
    }
    std::optional<Message> message;
    const auto got = channel->receive(deadline, message);
    if (got == Channel::Got::closed) break;
    bool run_now = false;
    if (message) {
      if (std::holds_alternative<Stop>(*message)) break;
      if (std::holds_alternative<RunNow>(*message)) run_now = true;
      if (auto* event = std::get_if<schedule::SyncEvent>(&*message)) {
        if (started) {
          due = scheduler.on_event(*event);
        } else {
          // Until the start delay is over, events are kept here and handed to the scheduler later.
          early.push_back(*event);
        }
      }
    }
    if (!started) {
      // RunNow ends the start delay early; after other messages the loop goes back to waiting for
      // the same moment.
      if (!run_now && Steady::now() < t0 + state.delay) continue;
      due = scheduler.on_event(schedule::Started{now_ms()});
      // Started goes first, then the kept events in arrival order; the due time from the last one
      // counts.
      for (const auto& event : early) due = scheduler.on_event(event);
      early.clear();
      started = true;
    }
    if (Steady::now() >= next_tick) {
      // Counted from now and not from the missed time, so a long pass leads to one late tick
      // instead of a burst.
      next_tick = Steady::now() + state.tick;
      due = scheduler.on_event(schedule::Tick{now_ms()});
    }
    // RunNow skips the scheduler's decision and always makes a full pass; otherwise start_run
    // decides whether to run and how.
    bool full = true;
    if (!run_now) {
      auto decision = scheduler.start_run(now_ms());
      if (!decision) continue;
      full = *decision;
    }
    run_pass(state, stopped, full, scheduler, due);
  }
}

}  // namespace

Runner::Runner(std::shared_ptr<Channel> channel, std::shared_ptr<Shared> shared, std::thread thread)
    : channel_(std::move(channel)), shared_(std::move(shared)), thread_(std::move(thread)) {}

Runner::Runner(Runner&& other) noexcept
    : channel_(std::move(other.channel_)), shared_(std::move(other.shared_)), thread_(std::move(other.thread_)) {
  other.thread_.reset();  // a moved-from optional still holds its (now empty) thread
}

Runner& Runner::operator=(Runner&& other) noexcept {
  if (this != &other) {
    // The old thread has to be let go first: assigning over a joinable std::thread terminates the
    // program.
    stop();
    channel_ = std::move(other.channel_);
    shared_ = std::move(other.shared_);
    thread_ = std::move(other.thread_);
    other.thread_.reset();
  }
  return *this;
}

Runner::~Runner() { stop(); }

void Runner::send(Message message) {
  // A moved-from Runner has no channel, and its messages are dropped.
  if (channel_) channel_->send(std::move(message));
}

void Runner::request_stop() {
  if (!thread_) return;
  // The flag is for a pass in progress, the message for a thread waiting in receive. The flag is
  // set first, so it already holds when Stop is read.
  shared_->stopped = true;
  channel_->send(Stop{});
}

// Returns false if the thread ended by an exception or did not finish within stop_wait. Without a
// thread it returns true.
bool Runner::stop() {
  if (!thread_) return true;
  request_stop();
  std::thread thread = std::move(*thread_);
  // Emptied at once, so a second stop, such as the destructor's, finds nothing to do.
  thread_.reset();
  if (thread.get_id() == std::this_thread::get_id()) {
    // Stopped from its own status report (the engine went away there): it leaves at its next message.
    thread.detach();
    return true;
  }
  const auto deadline = Steady::now() + stop_wait;
  while (Steady::now() < deadline) {
    // std::thread has no timed join, so the flag is polled; once it is set only the thread's last
    // steps remain and the join is short.
    if (shared_->finished) {
      thread.join();
      return !shared_->failed;
    }
    std::this_thread::sleep_for(stop_poll);
  }
  // The pass still waits on the helper; it ends on its own and then touches nothing it does not own.
  thread.detach();
  return false;
}

std::expected<Runner, std::string> start(std::shared_ptr<SyncService> service, std::shared_ptr<engine::Gateway> gateway,
                                         std::chrono::milliseconds delay, std::chrono::milliseconds tick,
                                         Reporter reporter, engine::Warn warn) {
  auto channel = std::make_shared<Channel>();
  auto shared = std::make_shared<Runner::Shared>();
  ThreadState state{std::move(service), std::move(gateway), delay, tick, std::move(reporter), std::move(warn)};
  try {
    std::thread thread([state = std::move(state), channel, shared]() mutable {
      quorvel_core::set_current_thread_name("quorvel-sync-engine");
      try {
        run_thread(std::move(state), channel, shared->stopped);
      } catch (...) {
        // An exception leaving the thread function would terminate the program. failed is set
        // before finished, so stop reads its final value.
        shared->failed = true;
      }
      shared->finished = true;
    });
    return Runner(std::move(channel), std::move(shared), std::move(thread));
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace quorvel_sync_host::runner
