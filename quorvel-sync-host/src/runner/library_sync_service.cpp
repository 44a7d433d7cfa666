/*
 * Bridges the sync engine and the library's store in two layers. LibrarySyncService queues
 * requests to the library service and blocks in await until each is answered, so its callers see
 * plain results or an error text. Local takes the engine's calls, passes them to its service_ and
 * converts between the store's rows and the engine's changes and acks.
 */
#include "quorvel_sync_host/runner.hpp"
#include "quorvel_sync_host/sync_service.hpp"
#include "quorvel_sync_host/texts.hpp"

namespace quorvel_sync_host::runner {
namespace {

// Queues one request and waits for its reply without a limit; a writer that ended without answering is named.
template <class T>
Answer<T> await(quorvel_runtime::Submission<T> submission) {
  // Three things can go wrong, each ending as an error text: the request was not accepted, no
  // reply came, or the reply itself holds an error, which is passed on by the last line.
  if (!submission) return std::unexpected(submission.error().message);
  auto reply = submission->wait();
  if (!reply) return std::unexpected(std::string(texts::writer_gone));
  return std::move(*reply);
}

}  // namespace

// Joins the uid map with the command list to describe the whole library as changes, without going
// through the outbox.
Answer<std::vector<quorvel_sync::engine::LocalChange>> LibrarySyncService::all_commands() {
  auto uids = await(service_.command_uids_async());
  if (!uids) return std::unexpected(std::move(uids.error()));
  // One time is taken for the whole list, so all its changes carry the same updated_at_ms.
  const std::int64_t now = now_ms();
  std::vector<quorvel_sync::engine::LocalChange> out;
  for (auto& command : service_.commands()) {
    auto uid = uids->find(command.id);
    // A command without a uid is left out instead of failing the list; one added after the uids
    // were read could end up here.
    if (uid == uids->end()) continue;
    quorvel_sync::engine::LocalChange change;
    change.record_id = uid->second;
    change.updated_at_ms = now;
    change.command = std::move(command);
    out.push_back(std::move(change));
  }
  return out;
}

Answer<void> LibrarySyncService::ack(const std::string& space_id, std::vector<quorvel_store::SyncAck> acks) {
  // Waits for the reply, so an error from the store reaches the caller.
  return await(service_.sync_ack_async(space_id, std::move(acks)));
}

Answer<std::optional<std::string>> LibrarySyncService::kv_get(const std::string& key) {
  return await(service_.sync_kv_get_async(key));
}

Answer<void> LibrarySyncService::kv_set(KvPairs pairs) { return await(service_.sync_kv_set_async(std::move(pairs))); }

Answer<std::vector<quorvel_store::OutboxEntry>> LibrarySyncService::outbox(std::uint64_t limit, bool usage_only) {
  return await(service_.sync_outbox_async(limit, usage_only));
}

Answer<std::optional<std::string>> LibrarySyncService::base_body(const std::string& space_id,
                                                                 const std::string& record_id) {
  return await(service_.sync_base_body_async(space_id, record_id));
}

Answer<std::map<std::string, std::int64_t>> LibrarySyncService::base_revs(const std::string& space_id) {
  return await(service_.sync_base_revs_async(space_id));
}

std::expected<std::vector<quorvel_sync::engine::LocalChange>, std::string> Local::outbox(std::uint64_t limit,
                                                                                         bool include_usage_only) {
  // The rows are owned here, which is why their strings and commands can be moved out below.
  auto entries = service_.outbox(limit, include_usage_only);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<quorvel_sync::engine::LocalChange> out;
  out.reserve(entries->size());
  for (auto& entry : *entries) {
    quorvel_sync::engine::LocalChange change;
    change.usage = entry.usage;
    change.record_id = std::move(entry.uid);
    change.seq = entry.seq;
    change.updated_at_ms = entry.updated_at_ms;
    change.deleted = entry.deleted;
    change.usage_only = entry.usage_only;
    // Must come before the next line, which moves the command away. An entry without a command
    // leaves platform_fields at its default.
    if (entry.command) change.platform_fields = service_.platform_fields(*entry.command);
    change.command = std::move(entry.command);
    out.push_back(std::move(change));
  }
  return out;
}

std::expected<std::vector<quorvel_sync::engine::LocalChange>, std::string> Local::all_commands() {
  return service_.all_commands();
}

std::expected<std::map<std::string, std::int64_t>, std::string> Local::base_revs(const std::string& space_id) {
  return service_.base_revs(space_id);
}

std::expected<std::optional<std::string>, std::string> Local::base_body(const std::string& space_id,
                                                                        const std::string& record_id) {
  return service_.base_body(space_id, record_id);
}

std::expected<void, std::string> Local::ack(const std::string& space_id,
                                            const std::vector<quorvel_sync::engine::Ack>& acks) {
  std::vector<quorvel_store::SyncAck> out;
  out.reserve(acks.size());
  // The values are given by position, so their order has to follow SyncAck: record id, seq, rev,
  // body, deleted. They are copied because the engine keeps its own list.
  for (const auto& a : acks) out.push_back(quorvel_store::SyncAck{a.record_id, a.seq, a.rev, a.body, a.deleted});
  return service_.ack(space_id, std::move(out));
}

}  // namespace quorvel_sync_host::runner
