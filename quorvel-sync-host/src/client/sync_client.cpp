/*
 * Keeps one helper child process per client and turns each call into a request line and the answer
 * carrying its id. call holds inner_mutex_ for the whole exchange, so a client has one request
 * under way at a time; call_helper first makes sure a running, greeted helper exists, and
 * round_trip does the writing and waiting. A helper that ends, stalls or speaks another protocol
 * version is dropped, and a later call starts a new one within the restart limit. Shutdown stays
 * off inner_mutex_ and reaches the child through current_, so it can cut a waiting call short.
 */
#include <system_error>
#include <thread>

#include "client/child_process.hpp"
#include "client/response_reader.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync/ipc/operations.hpp"
#include "quorvel_sync_host/client.hpp"
#include "quorvel_sync_host/texts.hpp"

namespace quorvel_sync_host::client {

using json = nlohmann::json;
using detail::ChildProcess;
using detail::PendingTable;

namespace {

constexpr auto restart_window = std::chrono::seconds(600);
constexpr std::size_t restarts_allowed = 3;

}  // namespace

struct SyncClient::Helper {
  std::shared_ptr<ChildProcess> child;
  std::shared_ptr<PendingTable> table;
  std::thread reader;
  bool greeted = false;  // a greeting that failed is made again before the next request

  // The child is stopped first so that the reader's loop ends and the join can return. The reader
  // is not joinable when its thread could not be created.
  ~Helper() {
    child->stop();
    if (reader.joinable()) reader.join();
  }
};

Config Config::make(std::filesystem::path program, const std::filesystem::path& data_dir,
                    const std::optional<std::string>& server, const std::string& install_id) {
  Config config;
  config.program = std::move(program);
  config.args = helper_args(data_dir, server, install_id);
  return config;
}

std::vector<std::string> helper_args(const std::filesystem::path& data_dir, const std::optional<std::string>& server,
                                     const std::string& install_id) {
  std::vector<std::string> args{"--data-dir", data_dir.string(), "--install-id", install_id};
  // Without a server the option is left out altogether, not passed with an empty value.
  if (server) args.insert(args.end(), {"--server", *server});
  return args;
}

// The listed codes get a fixed text and their own message is ignored; with another code the
// message passes through unchanged.
std::string user_message(std::string_view code, std::string_view message) {
  if (code == "locked") return std::string(texts::locked);
  if (code == "network") return std::string(texts::network);
  if (code == "unauthorized") return std::string(texts::unauthorized);
  if (code == "quota_exceeded") return std::string(texts::quota_exceeded);
  if (code == "device_limit_reached") return std::string(texts::device_limit_reached);
  return std::string(message);
}

SyncCallError SyncCallError::make(std::string code, std::string_view message) {
  // The text is worked out before code is moved into the result, since user_message still reads
  // it.
  std::string text = user_message(code, message);
  return SyncCallError{std::move(code), std::move(text)};
}

SyncCallError SyncCallError::helper(std::string_view message) {
  return SyncCallError{"protocol", std::string(message)};
}

SyncClient::SyncClient(Config config) : config_(std::move(config)) {}

SyncClient::~SyncClient() {
  // Waits for a call in progress to finish before the helper goes away.
  std::lock_guard lock(inner_mutex_);
  drop_helper();
}

// Runs the Helper destructor, which stops the child and joins the reader. current_ may still share
// the child object afterwards.
void SyncClient::drop_helper() { helper_.reset(); }

CallResult<json> SyncClient::call(std::string_view op, const json& args) {
  std::lock_guard lock(inner_mutex_);
  // Tested under the lock, so a call that queued behind another one during shutdown fails here
  // without starting a helper.
  if (shutting_down_) return std::unexpected(SyncCallError::helper(texts::exiting));
  auto answer = call_helper(op, args);
  // A call that shutdown cut short fails for that reason, not for the helper's end it caused.
  if (!answer && shutting_down_) return std::unexpected(SyncCallError::helper(texts::exiting));
  return answer;
}

CallResult<json> SyncClient::call_helper(std::string_view op, const json& args) {
  // A helper that ended between two calls is noticed here and replaced, which counts as a restart.
  if (helper_ && !helper_->child->running()) drop_helper();
  if (!helper_) {
    if (auto started = start_and_greet(); !started) return started;
  } else if (!helper_->greeted) {
    if (auto greeted = greet(); !greeted) return greeted;
  }
  return round_trip(op, args);
}

CallResult<json> SyncClient::start_and_greet() {
  // The first start is free; later ones wait and are counted, even when the start before them
  // failed. Stamps older than the window are dropped first, so the limit covers the last 600
  // seconds.
  if (started_) {
    const auto now = config_.now();
    while (!restart_stamps_.empty() && now - restart_stamps_.front() > restart_window) restart_stamps_.pop_front();
    const std::size_t n = restart_stamps_.size();
    if (n >= restarts_allowed) return std::unexpected(SyncCallError::helper(texts::restarts_paused));
    // The wait doubles with each restart still in the window: one, two, then four times
    // restart_backoff for n = 0, 1, 2. At n = 3 the start is refused above.
    const auto wait = config_.restart_backoff * (std::int64_t{1} << n);
    if (config_.sleep) {
      config_.sleep(wait);
    } else {
      std::this_thread::sleep_for(wait);
    }
    restart_stamps_.push_back(config_.now());
  }
  started_ = true;

  std::error_code ec;
  // With the error code overload a path that cannot be examined counts as missing instead of
  // throwing.
  if (!std::filesystem::is_regular_file(config_.program, ec)) {
    return std::unexpected(SyncCallError::helper(texts::helper_missing));
  }
  auto spawned = ChildProcess::spawn(config_.program, config_.args, config_.env);
  if (!spawned) return std::unexpected(SyncCallError::helper(texts::spawn_failed));
  auto helper = std::make_unique<Helper>();
  helper->child = std::move(spawned->first);
  helper->table = std::make_shared<PendingTable>();
  try {
    // The reader holds the child too: its stop latch must outlive the thread that polls it.
    helper->reader =
        std::thread([output = std::move(spawned->second), table = helper->table, child = helper->child]() mutable {
          detail::read_responses(std::move(output), *table, child->stopped_fd());
        });
  } catch (const std::system_error&) {
    return std::unexpected(SyncCallError::helper(texts::reader_failed));  // the helper's destructor stops the child
  }
  {
    // Publishes the child before shutting_down_ is read below, while shutdown_all sets the flag
    // before it reads current_. Whichever side comes second sees the other, so a child started
    // during shutdown is still stopped.
    std::lock_guard lock(current_mutex_);
    current_ = helper->child;
  }
  if (shutting_down_) helper->child->stop();
  // Must be in place before greet, because round_trip works on helper_.
  helper_ = std::move(helper);
  return greet();
}

CallResult<json> SyncClient::greet() {
  auto answer = round_trip(quorvel_sync::ipc::ops::hello,
                           quorvel_sync::ipc::HelloArgs{quorvel_sync::ipc::protocol_version}.write());
  if (!answer) return answer;  // an error answer keeps the helper, still ungreeted
  auto hello = quorvel_sync::ipc::HelloResult::read(*answer);
  // An unreadable greeting is treated like a wrong version: the helper is dropped, so a later call
  // has to start another.
  if (!hello || hello->protocol != quorvel_sync::ipc::protocol_version) {
    drop_helper();
    return std::unexpected(SyncCallError::helper(texts::version_mismatch));
  }
  helper_->greeted = true;
  return answer;
}

CallResult<json> SyncClient::round_trip(std::string_view op, const json& args) {
  const std::uint64_t id = next_id_++;
  // Registered before the line is written; the table drops an answer whose id nobody waits for,
  // and a quick helper could answer at once.
  helper_->table->add(id);
  const std::string line = quorvel_sync::ipc::encode_line(quorvel_sync::ipc::Request{id, std::string(op), args});
  // A helper that stops reading gets as long to take the line as it would have to answer it.
  switch (helper_->child->write_line(line, Clock::now() + config_.request_timeout)) {
    case ChildProcess::Write::done: break;
    case ChildProcess::Write::failed:
      // wait, which otherwise removes the entry, is not reached on this path.
      helper_->table->remove(id);
      drop_helper();
      return std::unexpected(SyncCallError::helper(texts::helper_exited));
    case ChildProcess::Write::timed_out:
      helper_->table->remove(id);
      drop_helper();
      return std::unexpected(SyncCallError::make("network", texts::network));
  }
  quorvel_sync::ipc::Response response;
  // The wait has its own full request_timeout after the write, so a call can take up to about
  // twice that time here.
  switch (helper_->table->wait(id, config_.request_timeout, response)) {
    case PendingTable::Outcome::answered: {
      auto result = response.into_result();
      // An error answer is still an answer: the helper stays for the next call, and only the
      // message is put into user wording.
      if (!result) return std::unexpected(SyncCallError::make(result.error().code, result.error().message));
      return std::move(*result);
    }
    case PendingTable::Outcome::closed:
      drop_helper();
      return std::unexpected(SyncCallError::helper(texts::helper_exited));
    case PendingTable::Outcome::timed_out: break;
  }
  drop_helper();
  return std::unexpected(SyncCallError::make("network", texts::network));
}

void SyncClient::shutdown() {
  SyncClient* self = this;
  shutdown_all(std::span(&self, 1));
}

// Stopping is split in two so that the clients' waits overlap: the first loop begins every stop
// and notes its deadline, the second waits each one out.
void SyncClient::shutdown_all(std::span<SyncClient* const> clients) {
  std::vector<std::pair<std::shared_ptr<ChildProcess>, Clock::time_point>> stopping;
  for (SyncClient* client : clients) {
    client->shutting_down_ = true;
    std::shared_ptr<ChildProcess> child;
    {
      // Copying the shared pointer keeps the child alive even if a call drops its helper at the
      // same moment. It is null when no helper was ever started.
      std::lock_guard lock(client->current_mutex_);
      child = client->current_;
    }
    if (child) stopping.emplace_back(child, child->begin_stop());
  }
  for (auto& [child, deadline] : stopping) child->finish_stop(deadline);
}

}  // namespace quorvel_sync_host::client
