/*
 * Lets the sync engine pull and push records through a typed call to the helper. Each method packs
 * its arguments, waits for the answer and moves its fields into the engine's own types; a failed
 * call comes back as a gateway error with the same code and message.
 */
#include "quorvel_sync_host/caller_gateway.hpp"

#include <algorithm>

#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync/ipc/operations.hpp"

namespace quorvel_sync_host::client {

namespace engine = quorvel_sync::engine;
namespace ipc = quorvel_sync::ipc;

engine::GatewayError gateway_error(const SyncCallError& error) {
  return engine::GatewayError::make(error.code, error.message);
}

engine::Result<engine::PullPage> CallerGateway::pull(const std::string& space_id, std::int64_t since,
                                                     std::uint32_t limit) {
  // The protocol field is unsigned: without the clamp, a since of -1 would turn into a huge
  // position instead of 0.
  ipc::RecordsPullArgs args{space_id, static_cast<std::uint64_t>(std::max<std::int64_t>(since, 0)), limit};
  auto answer = call_typed<ipc::RecordsPullResult>(*caller_, ipc::ops::records_pull, args);
  if (!answer) return std::unexpected(gateway_error(answer.error()));
  engine::PullPage page{{}, answer->next_since, answer->has_more};
  for (auto& record : answer->records) {
    page.records.push_back({std::move(record.record_id), std::move(record.body), record.rev, record.deleted});
  }
  return page;
}

engine::Result<std::vector<engine::PushResult>> CallerGateway::push(
    const std::string& space_id, const std::vector<quorvel_sync::record::PlainRecord>& records) {
  // The records belong to the caller and are const, so their fields are copied here, while those
  // of the answer can be moved.
  ipc::RecordsPushArgs args{space_id, {}};
  for (const auto& record : records) {
    args.changes.push_back({record.record_id, record.rev, record.deleted, record.body});
  }
  auto answer = call_typed<ipc::RecordsPushResult>(*caller_, ipc::ops::records_push, args);
  if (!answer) return std::unexpected(gateway_error(answer.error()));
  std::vector<engine::PushResult> out;
  for (auto& outcome : answer->results) {
    // A conflict is reported per record, so a push can succeed as a call although single records
    // were refused.
    out.push_back({std::move(outcome.record_id), outcome.ok, outcome.rev, outcome.conflict, outcome.current_rev});
  }
  return out;
}

}  // namespace quorvel_sync_host::client
