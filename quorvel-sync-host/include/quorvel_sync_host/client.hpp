#pragma once
// The engine's one connection to the sync helper: starts `quorvel-sync` on the first call, greets it, sends one
// request line at a time and waits for the answer with the same id, restarts a helper that died under a bounded
// policy (1 s, 2 s, 4 s; a fourth restart within 600 s is refused), and stops the child when the engine closes.
// Every failure is one `SyncCallError` whose message is a finished sentence for the user.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel_sync/ipc/texts.hpp"

namespace quorvel_sync_host::client {

namespace detail {
class ChildProcess;
}

using Clock = std::chrono::steady_clock;

struct Config {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // added to the engine's environment
  std::chrono::milliseconds request_timeout{120'000};
  std::chrono::milliseconds restart_backoff{1'000};
  // The monotonic clock and the sleep of the restart policy; tests replace them.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;

  static Config make(std::filesystem::path program, const std::filesystem::path& data_dir,
                     const std::optional<std::string>& server, const std::string& install_id);
};

// "--data-dir" dir "--install-id" id, then "--server" address only when one is given.
std::vector<std::string> helper_args(const std::filesystem::path& data_dir, const std::optional<std::string>& server,
                                     const std::string& install_id);

// The user text of a helper error code; other codes keep the helper's message.
std::string user_message(std::string_view code, std::string_view message);

struct SyncCallError {
  std::string code;
  std::string message;
  // The error of an answer: the message becomes the user text of the code.
  static SyncCallError make(std::string code, std::string_view message);
  // A failure of the connection itself: code "protocol", message unchanged.
  static SyncCallError helper(std::string_view message);
  friend bool operator==(const SyncCallError&, const SyncCallError&) = default;
};

template <class T>
using CallResult = std::expected<T, SyncCallError>;

// How the rest of the engine calls the helper.
class Caller {
 public:
  virtual ~Caller() = default;
  virtual CallResult<nlohmann::json> call(std::string_view op, const nlohmann::json& args) = 0;
};

class SyncClient final : public Caller {
 public:
  explicit SyncClient(Config config);
  ~SyncClient() override;
  SyncClient(const SyncClient&) = delete;
  SyncClient& operator=(const SyncClient&) = delete;

  // Blocks until the answer arrives or the call fails; one call at a time per client.
  CallResult<nlohmann::json> call(std::string_view op, const nlohmann::json& args) override;
  // Refuses every later call and stops the current child, also ending a call that waits for its answer: that
  // call, and any later one, fails with "Quorvel 正在退出".
  void shutdown();
  // `shutdown` of several clients at once: their helpers share one grace, so stopping them all takes no longer
  // than stopping one.
  static void shutdown_all(std::span<SyncClient* const> clients);

  struct Helper;  // one started child, its reader thread and its table of waiting requests

 private:
  CallResult<nlohmann::json> call_helper(std::string_view op, const nlohmann::json& args);
  CallResult<nlohmann::json> start_and_greet();
  CallResult<nlohmann::json> greet();
  CallResult<nlohmann::json> round_trip(std::string_view op, const nlohmann::json& args);
  void drop_helper();

  const Config config_;
  std::mutex inner_mutex_;  // held for a whole call
  std::deque<Clock::time_point> restart_stamps_;
  std::unique_ptr<Helper> helper_;
  std::uint64_t next_id_ = 1;
  bool started_ = false;

  std::mutex current_mutex_;
  std::shared_ptr<detail::ChildProcess> current_;  // the most recent child, for shutdown
  std::atomic<bool> shutting_down_{false};
};

// A one-shot client for calls that need no account: shut down when the guard goes, whichever way.
class ShutdownOnDrop {
 public:
  explicit ShutdownOnDrop(SyncClient& client) : client_(client) {}
  ~ShutdownOnDrop() { client_.shutdown(); }
  ShutdownOnDrop(const ShutdownOnDrop&) = delete;
  ShutdownOnDrop& operator=(const ShutdownOnDrop&) = delete;

 private:
  SyncClient& client_;
};

// One typed call: the argument message as JSON, the result read as the expected message.
template <class Result, class Args>
CallResult<Result> call_typed(Caller& caller, std::string_view op, const Args& args) {
  auto answer = caller.call(op, args.write());
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto typed = Result::read(*answer);
  if (!typed) return std::unexpected(SyncCallError::helper(quorvel_sync::ipc::texts::communication_failed));
  return std::move(*typed);
}

}  // namespace quorvel_sync_host::client
