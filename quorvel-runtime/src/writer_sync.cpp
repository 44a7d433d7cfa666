// Sync bookkeeping on the writer thread: one store operation each, touching neither the index nor the backups.

#include <utility>
#include <variant>

#include "writer.hpp"

namespace quorvel_runtime {
namespace {

// T and U are deduced separately, so a store result is accepted whenever it converts to what the
// reply carries. Values and errors go through alike, with no text added to an error.
template <class T, class U>
void answer(ReplySender<T>& reply, quorvel_store::Result<U> result) {
  std::move(reply).send(std::move(result));
}

}  // namespace

void handle(Writer& writer, requests::SyncAcknowledge& request) {
  answer(request.reply, writer.store.sync_ack(request.space_id, request.acks));
}

void handle(Writer& writer, requests::SyncKvSet& request) {
  answer(request.reply, writer.store.sync_kv_set(request.changes));
}

void handle(Writer& writer, requests::SyncQuery& request) {
  auto& store = writer.store;
  // Each kind of read carries its own reply with its own result type, so the answer goes to
  // `read.reply` and not to one on the request. The reference is not const because sending
  // consumes the reply.
  std::visit(
      [&](auto& read) {
        using Read = std::decay_t<decltype(read)>;
        // The branches must be `if constexpr`: each names members the other kinds lack, such as
        // `max_count`, and would not compile for them. The last branch takes every remaining kind,
        // so a new kind needs its own branch above it.
        if constexpr (std::is_same_v<Read, requests::KvGet>) {
          answer(read.reply, store.sync_kv_get(read.key));
        } else if constexpr (std::is_same_v<Read, requests::Outbox>) {
          answer(read.reply, store.sync_outbox(read.max_count, read.include_usage_only));
        } else if constexpr (std::is_same_v<Read, requests::BaseRevs>) {
          answer(read.reply, store.sync_base_revs(read.space_id));
        } else if constexpr (std::is_same_v<Read, requests::BaseBody>) {
          answer(read.reply, store.sync_base_body(read.space_id, read.record_id));
        } else {
          answer(read.reply, store.command_uids());
        }
      },
      request.read);
}

}  // namespace quorvel_runtime
