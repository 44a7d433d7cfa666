/*
 * Opens the library, gives its store to one detached writer thread and offers callers an
 * asynchronous front to it. Changes, exports and sync queries become requests with a reply channel
 * and pass through the bounded queue, while lookups of commands run on the caller's thread against
 * the shared in-memory index. open loads everything before the writer starts, because from then on
 * the store belongs to that thread. Import previews run apart from the queue, on a thread of their
 * own.
 */
#include "quorvel_runtime/service.hpp"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "backup_guard.hpp"
#include "preview_thread.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/search_index.hpp"
#include "quorvel_core/thread_name.hpp"
#include "quorvel_runtime/recovery_finish.hpp"
#include "service_core.hpp"
#include "writer.hpp"

namespace quorvel_runtime {
namespace {

using quorvel_core::Command;
using quorvel_core::SearchIndex;

void log_to_stderr(std::string_view line) {
  // A string_view need not end in a null character, so the length is passed as the precision,
  // which printf expects as an int.
  std::fprintf(stderr, "quorvel-store: %.*s\n", static_cast<int>(line.size()), line.data());
}

// For input refused on the caller's thread, before anything is queued; a queue that takes nothing
// reports queue_busy instead.
ServiceError invalid(std::string message) { return {ServiceError::Kind::invalid_input, std::move(message)}; }

// Makes a reply channel, lets build put the sending half into a request, and returns the receiving
// half once the queue has accepted it. build runs before the push is tried, so whatever it moves
// into the request is gone even when the queue refuses. A closed queue gives the same busy error
// as a full one.
template <class T, class Build>
Submission<T> submit(detail::ServiceCore& core, std::string_view busy, Build build) {
  auto channel = reply_channel<T>();
  if (!core.queue->try_push(build(std::move(channel.first))))
    return std::unexpected(ServiceError{ServiceError::Kind::queue_busy, std::string(busy)});
  // The move is written out because a member of a local pair is not moved implicitly on return.
  return std::move(channel.second);
}

std::uint64_t now_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count; cast to unsigned, -5 would become
  // 18446744073709551611, so it is reported as 0.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

// Each step may end the open with a message, and the order matters: an interrupted recovery is
// settled first, then the existing file is checked, and only then is the store opened. No thread
// exists until all of that has succeeded.
std::expected<Service, std::string> Service::open(const std::filesystem::path& data_dir, ServiceOptions options) {
  if (auto settled = recovery::finish_interrupted_recovery(data_dir); !settled) return std::unexpected(settled.error());
  recovery::remove_unfinished_incidents(data_dir);
  std::filesystem::path database = data_dir / "quorvel.db";
  if (auto checked = quorvel_store::Store::preflight_existing(database); !checked)
    return std::unexpected(checked.error());
  if (empty_library_hides_backed_up_commands(database, data_dir / "backups"))
    return std::unexpected(std::string(texts::empty_library_has_backups));
  // Opening and loading happen on the caller's thread, so a failure is returned from open rather
  // than lost in the writer, and the index is complete before the first request is served.
  auto store = quorvel_store::Store::open(database);
  if (!store) return std::unexpected(store.error());
  auto commands = store->load();
  if (!commands) return std::unexpected(commands.error());
  auto usage = store->load_usage();
  if (!usage) return std::unexpected(usage.error());

  auto index = std::make_shared<SharedIndex>(SearchIndex::new_with_usage(std::move(*commands), *usage));
  auto queue = std::make_shared<RequestQueue>();
  // The promise goes into the thread and the shared future into the Service, so anyone holding the
  // future can wait for the writer to end although the thread is detached.
  std::promise<void> finished;
  std::shared_future<void> writer_finished = finished.get_future().share();
  // The writer and the Service hold the same index. Without a log function in the options,
  // messages go to stderr.
  Writer writer{std::move(*store), data_dir, index, options.log ? options.log : log_to_stderr, false};
  try {
    // The optional lets the thread destroy the writer at a chosen point instead of when the lambda
    // itself goes, which would be after the promise is set. mutable is needed because the body
    // changes its captures. The captured shared_ptr keeps the queue alive even after the last
    // Service has gone.
    std::thread thread([writer = std::optional<Writer>(std::move(writer)), queue,
                        before_request = std::move(options.before_request), finished = std::move(finished)]() mutable {
      quorvel_core::set_current_thread_name("quorvel-store");
      run_writer(*writer, *queue, before_request);
      writer.reset();  // closes the database before anyone is told the writer has finished
      finished.set_value();
    });
    thread.detach();
  } catch (const std::system_error& failure) {
    // std::thread throws when the system cannot start a thread; that becomes an ordinary error
    // like the failures above.
    return std::unexpected(failure.code().message());
  }
  // The core is created only once the thread runs. From here the writer's end depends on it: its
  // destructor closes the queue, and the writer's pop returns nothing once the queue is drained.
  return Service(std::make_shared<detail::ServiceCore>(queue, index), data_dir, options.reply_wait,
                 std::move(writer_finished));
}

Submission<SaveOutcome> Service::save_async(Command command) const {
  // The command is a by-value parameter, so moving it into the request never touches the caller's
  // own object unless the caller moved it in.
  return submit<SaveOutcome>(*core_, texts::save_queue_busy, [&](auto reply) {
    return Request{requests::Save{std::move(command), std::move(reply)}};
  });
}

Submission<DeleteOutcome> Service::delete_async(std::int64_t id, std::int64_t revision) const {
  return submit<DeleteOutcome>(*core_, texts::write_queue_busy, [&](auto reply) {
    return Request{requests::Delete{id, revision, std::move(reply)}};
  });
}

Submission<BatchOutcome> Service::set_enabled_async(quorvel_store::Selection selection, bool enabled) const {
  // Checked before queueing, so an invalid selection takes no place in the queue and is told apart
  // from a busy one.
  if (auto valid = quorvel_store::validate_selection(selection); !valid) return std::unexpected(invalid(valid.error()));
  return submit<BatchOutcome>(*core_, texts::write_queue_busy, [&](auto reply) {
    return Request{requests::SetEnabled{std::move(selection), enabled, std::move(reply)}};
  });
}

Submission<BatchOutcome> Service::set_category_async(quorvel_store::Selection selection,
                                                     std::string_view category) const {
  if (auto valid = quorvel_store::validate_selection(selection); !valid) return std::unexpected(invalid(valid.error()));
  if (auto valid = quorvel_core::validate_category(category); !valid) return std::unexpected(invalid(valid.error()));
  return submit<BatchOutcome>(*core_, texts::write_queue_busy, [&](auto reply) {
    // The category is validated as given but stored trimmed. The string owns its characters,
    // because the view may be gone by the time the writer handles the request.
    return Request{requests::SetCategory{std::move(selection), std::string(quorvel_core::trim_white_space(category)),
                                         std::move(reply)}};
  });
}

Submission<BatchOutcome> Service::delete_many_async(quorvel_store::Selection selection) const {
  if (auto valid = quorvel_store::validate_selection(selection); !valid) return std::unexpected(invalid(valid.error()));
  return submit<BatchOutcome>(*core_, texts::write_queue_busy, [&](auto reply) {
    return Request{requests::DeleteMany{std::move(selection), std::move(reply)}};
  });
}

Submission<void> Service::record_launch_async(std::int64_t id) const {
  return submit<void>(*core_, texts::launch_queue_busy, [&](auto reply) {
    // The time is taken when the launch is submitted, so waiting in the queue does not shift it.
    return Request{requests::RecordLaunch{id, now_ms(), std::move(reply)}};
  });
}

Submission<ExportOutcome> Service::export_async() const {
  return submit<ExportOutcome>(*core_, texts::export_queue_busy,
                               [&](auto reply) { return Request{requests::Export{std::move(reply)}}; });
}

Submission<review::ReviewOutcome> Service::apply_review_async(review::ReviewPlan plan) const {
  return submit<review::ReviewOutcome>(*core_, texts::review_queue_busy, [&](auto reply) {
    return Request{requests::ApplyReview{std::move(plan), std::move(reply)}};
  });
}

Submission<review::ReviewOutcome> Service::apply_cloud_restore_async(
    review::ReviewPlan plan, std::map<std::string, std::string> uid_map,
    std::optional<quorvel_store::CloudBase> base) const {
  return submit<review::ReviewOutcome>(*core_, texts::review_queue_busy, [&](auto reply) {
    // The plan, the uid map and the base travel in one request, so no other request can come
    // between them.
    return Request{requests::CloudRestore{std::move(plan), std::move(uid_map), std::move(base), std::move(reply)}};
  });
}

Submission<void> Service::sync_ack_async(std::string_view space_id, std::vector<quorvel_store::SyncAck> acks) const {
  return submit<void>(*core_, texts::sync_queue_busy, [&](auto reply) {
    // The view is copied into a string here; the caller's text needs to last only for this call.
    return Request{requests::SyncAcknowledge{std::string(space_id), std::move(acks), std::move(reply)}};
  });
}

Submission<void> Service::sync_kv_set_async(std::vector<quorvel_store::KvChange> changes) const {
  return submit<void>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{requests::SyncKvSet{std::move(changes), std::move(reply)}};
  });
}

// Reads of sync state also go through the queue, because the store lives on the writer thread. A
// get queued after a set is therefore taken up after it.
Submission<std::optional<std::string>> Service::sync_kv_get_async(std::string_view key) const {
  return submit<std::optional<std::string>>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{requests::SyncQuery{requests::KvGet{std::string(key), std::move(reply)}}};
  });
}

Submission<std::vector<quorvel_store::OutboxEntry>> Service::sync_outbox_async(std::uint64_t max_count,
                                                                               bool include_usage_only) const {
  return submit<std::vector<quorvel_store::OutboxEntry>>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{requests::SyncQuery{requests::Outbox{max_count, include_usage_only, std::move(reply)}}};
  });
}

Submission<std::map<std::string, std::int64_t>> Service::sync_base_revs_async(std::string_view space_id) const {
  return submit<std::map<std::string, std::int64_t>>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{requests::SyncQuery{requests::BaseRevs{std::string(space_id), std::move(reply)}}};
  });
}

Submission<std::optional<std::string>> Service::sync_base_body_async(std::string_view space_id,
                                                                     std::string_view record_id) const {
  return submit<std::optional<std::string>>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{
        requests::SyncQuery{requests::BaseBody{std::string(space_id), std::string(record_id), std::move(reply)}}};
  });
}

Submission<std::map<std::int64_t, std::string>> Service::command_uids_async() const {
  return submit<std::map<std::int64_t, std::string>>(*core_, texts::sync_queue_busy, [&](auto reply) {
    return Request{requests::SyncQuery{requests::CommandUids{std::move(reply)}}};
  });
}

std::vector<Command> Service::commands() const {
  // The lambda returns by value, so no reference into the index outlives the read. The other
  // lookups here work the same way.
  return core_->index->read([](const SearchIndex& index) { return index.commands(); });
}

std::vector<quorvel_core::RecordPtr> Service::records() const {
  return core_->index->read([](const SearchIndex& index) { return index.records(); });
}

// Hands out shared ownership of the list, so it stays valid for as long as the caller holds the
// pointer.
std::shared_ptr<const std::vector<quorvel_core::RecordPtr>> Service::shared_records() const {
  return core_->index->read([](const SearchIndex& index) { return index.shared_records(); });
}

std::optional<Command> Service::find_command(std::int64_t id) const {
  // find gives a pointer into the index, so the command is copied before the read ends. The return
  // type is spelled out because nullopt and a Command would otherwise deduce to different types.
  return core_->index->read([&](const SearchIndex& index) -> std::optional<Command> {
    const quorvel_core::CommandRecord* record = index.find(id);
    if (!record) return std::nullopt;
    return record->command;
  });
}

bool Service::has_command(std::int64_t id) const {
  // Only tests for presence, which spares the copy that find_command makes.
  return core_->index->read([&](const SearchIndex& index) { return index.find(id) != nullptr; });
}

std::uint64_t Service::commands_generation() const { return core_->index->generation(); }

std::vector<Command> Service::filter_commands(std::string_view query) const {
  return core_->index->read([&](const SearchIndex& index) { return index.filter_commands(query); });
}

std::vector<std::int64_t> Service::filter_ids(std::string_view query) const {
  return core_->index->read([&](const SearchIndex& index) { return index.filter_ids(query); });
}

std::map<std::string, std::string> Service::categories() const {
  return core_->index->read([](const SearchIndex& index) { return index.categories(); });
}

std::pair<std::size_t, std::size_t> Service::command_counts() const {
  return core_->index->read([](const SearchIndex& index) { return index.command_counts(); });
}

std::expected<Reply<import::ImportPreview>, std::string> Service::preview_import_async(
    const std::filesystem::path& file, bool for_review) const {
  // The existing commands are copied now, so the preview compares against the library as it was at
  // the call. The file path is captured by value because the thread may outlive the caller's
  // argument.
  return start_preview_thread<import::ImportPreview>(
      data_dir_ / "quorvel.db", commands(),
      [file, for_review](ReplySender<import::ImportPreview> reply, const std::filesystem::path& live,
                         std::vector<Command> existing) {
        std::move(reply).send(import::build_preview(file, live, std::move(existing), for_review));
      });
}

// Returns nothing on success and the system's message when the thread could not start. The thread
// is detached, so whatever body refers to must live as long as it runs, and an exception escaping
// body ends the process.
std::optional<std::string> start_named_thread(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)] {
      quorvel_core::set_current_thread_name(name);
      body();
    }).detach();
  } catch (const std::system_error& failure) {
    return failure.code().message();
  }
  return std::nullopt;
}

}  // namespace quorvel_runtime
