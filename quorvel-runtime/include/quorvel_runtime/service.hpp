#pragma once
// The one handle through which the engine reaches the command library. A single writer thread,
// "quorvel-store", owns the database and carries out every change, one request at a time in arrival order, from
// a queue that holds at most 32 waiting requests. Reads that need no database are answered from the published
// search index, which the writer republishes after every committed change.
//
// A Service is a small value; copies share one library. When the last copy is dropped the writer finishes every
// queued request, closes the database and ends.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_core/search_index.hpp"
#include "quorvel_runtime/import.hpp"
#include "quorvel_runtime/outcomes.hpp"
#include "quorvel_runtime/reply.hpp"
#include "quorvel_runtime/review_plan.hpp"
#include "quorvel_runtime/service_error.hpp"
#include "quorvel_runtime/texts.hpp"
#include "quorvel_store/store.hpp"

namespace quorvel_runtime {

// A queued request's reply channel, or why nothing was queued.
template <class T>
using Submission = std::expected<Reply<T>, ServiceError>;

struct ServiceOptions {
  // How long `Service::wait` waits for a reply.
  std::chrono::nanoseconds reply_wait = std::chrono::seconds(30);
  // English lines about failures after a commit that the writer healed itself. Default: standard error.
  std::function<void(std::string_view)> log;
  // Runs on the writer thread before each request; lets tests hold the writer between requests.
  std::function<void()> before_request;
};

namespace detail {
class ServiceCore;
}

class Service {
 public:
  // Settles an interrupted recovery, checks and opens data_dir/quorvel.db, builds the index and starts the
  // writer thread. A failure at any step is its message, and nothing is left running.
  static std::expected<Service, std::string> open(const std::filesystem::path& data_dir, ServiceOptions options = {});

  // ---- changes, carried out by the writer thread ----

  Submission<SaveOutcome> save_async(quorvel_core::Command command) const;
  Submission<DeleteOutcome> delete_async(std::int64_t id, std::int64_t revision) const;
  // The selection is checked here; a bad one is refused without queueing.
  Submission<BatchOutcome> set_enabled_async(quorvel_store::Selection selection, bool enabled) const;
  // The category is checked untrimmed and queued trimmed of white space at both ends.
  Submission<BatchOutcome> set_category_async(quorvel_store::Selection selection, std::string_view category) const;
  Submission<BatchOutcome> delete_many_async(quorvel_store::Selection selection) const;
  // Stamped with the current time; callers do not wait for the reply.
  Submission<void> record_launch_async(std::int64_t id) const;
  Submission<ExportOutcome> export_async() const;
  Submission<review::ReviewOutcome> apply_review_async(review::ReviewPlan plan) const;
  Submission<review::ReviewOutcome> apply_cloud_restore_async(review::ReviewPlan plan,
                                                              std::map<std::string, std::string> uid_map,
                                                              std::optional<quorvel_store::CloudBase> base) const;

  // ---- sync bookkeeping, also on the writer thread ----

  Submission<void> sync_ack_async(std::string_view space_id, std::vector<quorvel_store::SyncAck> acks) const;
  Submission<void> sync_kv_set_async(std::vector<quorvel_store::KvChange> changes) const;
  Submission<std::optional<std::string>> sync_kv_get_async(std::string_view key) const;
  Submission<std::vector<quorvel_store::OutboxEntry>> sync_outbox_async(std::uint64_t max_count,
                                                                        bool include_usage_only) const;
  Submission<std::map<std::string, std::int64_t>> sync_base_revs_async(std::string_view space_id) const;
  Submission<std::optional<std::string>> sync_base_body_async(std::string_view space_id,
                                                              std::string_view record_id) const;
  Submission<std::map<std::int64_t, std::string>> command_uids_async() const;

  // Waits for a submission's reply at most the configured reply limit (30 s). A refusal comes back unchanged;
  // no reply in time, or a writer that ended without answering, is `timed_out` "保存超时，请稍后重试" (the
  // request itself may still be carried out later).
  template <class T>
  std::expected<T, ServiceError> wait(Submission<T> submission) const;

  // ---- reads of the published index, on the caller's thread ----

  // Every command in ascending id order.
  std::vector<quorvel_core::Command> commands() const;
  // The published records of every command in ascending id order, shared with the index.
  std::vector<quorvel_core::RecordPtr> records() const;
  // The same list, shared: one reference instead of one per record.
  std::shared_ptr<const std::vector<quorvel_core::RecordPtr>> shared_records() const;
  // The command with this id, looked up in the published index.
  std::optional<quorvel_core::Command> find_command(std::int64_t id) const;
  bool has_command(std::int64_t id) const;
  // Changes whenever a new command list is published (not on usage updates): equal generations, equal lists.
  std::uint64_t commands_generation() const;
  std::vector<quorvel_core::Command> filter_commands(std::string_view query) const;
  // The ids filter_commands would give, ascending, read without copying the commands.
  std::vector<std::int64_t> filter_ids(std::string_view query) const;
  std::map<std::string, std::string> categories() const;
  // (number of commands, number of enabled commands).
  std::pair<std::size_t, std::size_t> command_counts() const;

  // Reads an import file on a thread "quorvel-import-preview" of its own, against a copy of all commands taken
  // now; the reply is the preview or a finished sentence. `for_review` goes unchanged to the preview builder.
  // A thread that cannot be started is the system's error text.
  std::expected<Reply<import::ImportPreview>, std::string> preview_import_async(const std::filesystem::path& file,
                                                                                bool for_review) const;

  const std::filesystem::path& data_dir() const { return data_dir_; }

  // Ready once the writer thread has ended and closed the database, which happens after the last copy is
  // dropped and every queued request is answered.
  std::shared_future<void> writer_finished() const { return writer_finished_; }

 private:
  Service(std::shared_ptr<detail::ServiceCore> core, std::filesystem::path data_dir,
          std::chrono::nanoseconds reply_wait, std::shared_future<void> writer_finished)
      : core_(std::move(core)),
        data_dir_(std::move(data_dir)),
        reply_wait_(reply_wait),
        writer_finished_(std::move(writer_finished)) {}

  std::shared_ptr<detail::ServiceCore> core_;
  std::filesystem::path data_dir_;
  std::chrono::nanoseconds reply_wait_;
  std::shared_future<void> writer_finished_;
};

template <class T>
std::expected<T, ServiceError> Service::wait(Submission<T> submission) const {
  if (!submission) return std::unexpected(std::move(submission.error()));
  std::optional<Answer<T>> answer = submission->wait_for(reply_wait_);
  if (!answer) return std::unexpected(ServiceError{ServiceError::Kind::timed_out, std::string(texts::reply_timed_out)});
  if (!*answer) return std::unexpected(ServiceError{ServiceError::Kind::failed, std::move(answer->error())});
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(**answer);
  }
}

}  // namespace quorvel_runtime
