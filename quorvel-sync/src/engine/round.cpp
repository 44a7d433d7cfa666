#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "quorvel_sync/engine.hpp"

namespace quorvel_sync::engine {
namespace {

using HandledSet = std::set<std::pair<std::string, std::int64_t>>;

// A round sends one change per record: the one with the highest sequence, so no change is acknowledged with
// the revision another one earned. The order of the kept changes is unchanged.
std::vector<LocalChange> one_per_record(std::vector<LocalChange> changes) {
  std::map<std::string, std::int64_t> highest;
  for (const auto& change : changes) {
    auto [slot, inserted] = highest.emplace(change.record_id, change.seq);
    if (!inserted) slot->second = std::max(slot->second, change.seq);
  }
  std::set<std::string> kept;
  std::vector<LocalChange> out;
  for (auto& change : changes) {
    if (change.seq != highest[change.record_id] || !kept.insert(change.record_id).second) continue;
    out.push_back(std::move(change));
  }
  return out;
}

void sort_by_seq(std::vector<LocalChange>& changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const LocalChange& a, const LocalChange& b) { return a.seq < b.seq; });
}

record::PlainRecord plain_of(const Pending& pending) {
  return record::PlainRecord{pending.record_id, pending.body, pending.base_rev, pending.deleted};
}

std::vector<record::PlainRecord> plain_of(const std::vector<Pending>& batch) {
  std::vector<record::PlainRecord> out;
  out.reserve(batch.size());
  for (const auto& pending : batch) out.push_back(plain_of(pending));
  return out;
}

// The first result for the record that satisfies `wanted`, if any.
template <class Wanted>
const PushResult* first_result(const std::vector<PushResult>& results, const std::string& record_id, Wanted wanted) {
  for (const auto& result : results) {
    if (result.record_id == record_id && wanted(result)) return &result;
  }
  return nullptr;
}

Result<void> write_acks(LocalStore& store, const std::string& space_id, const std::vector<Ack>& acks) {
  if (acks.empty()) return {};
  if (auto written = store.ack(space_id, acks); !written) return std::unexpected(GatewayError::local(written.error()));
  return {};
}

Result<std::vector<Pending>> build_all(LocalStore& store, const std::string& space_id,
                                       const std::map<std::string, std::int64_t>& base_revs,
                                       const std::vector<LocalChange>& changes) {
  std::vector<Pending> built;
  for (const auto& change : changes) {
    auto pending = build(store, space_id, base_revs, change);
    if (!pending) return std::unexpected(std::move(pending.error()));
    if (*pending) built.push_back(std::move(**pending));
  }
  return built;
}

// A round with nothing to send still makes one cheap call: it proves the session and the key, so the status tells
// the truth, and the cloud learns that this device synced, so its device list agrees with the status.
Result<void> probe(Gateway& gateway, const std::string& space_id) {
  auto answer = gateway.pull(space_id, std::numeric_limits<std::int64_t>::max(), 1);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

// Every command of the library, each as its queued change when it has one. The rows queued before this round
// (an import's, a restore's) are then settled by the acknowledgements of this round, so the next round does not
// send the library a second time, and their bodies carry what those rows would have sent (usage, change time).
// The queue is read before the commands: a change made in between has a newer row, which stays for the next round.
std::expected<std::vector<LocalChange>, std::string> library_snapshot(LocalStore& store) {
  auto queued = store.outbox(std::numeric_limits<std::uint64_t>::max(), true);
  if (!queued) return std::unexpected(std::move(queued.error()));
  auto changes = store.all_commands();
  if (!changes) return changes;
  std::map<std::string, LocalChange*> queued_by_record;
  for (auto& change : *queued) {
    if (change.command && !change.deleted) queued_by_record.emplace(change.record_id, &change);
  }
  for (auto& change : *changes) {
    if (auto found = queued_by_record.find(change.record_id); found != queued_by_record.end()) {
      change = std::move(*found->second);
    }
  }
  return changes;
}

Result<void> initial_upload(LocalStore& store, Gateway& gateway, const std::string& space_id) {
  auto base_revs = store.base_revs(space_id);
  if (!base_revs) return std::unexpected(GatewayError::local(base_revs.error()));
  auto changes = library_snapshot(store);
  if (!changes) return std::unexpected(GatewayError::local(changes.error()));
  sort_by_seq(*changes);
  auto built = build_all(store, space_id, *base_revs, one_per_record(std::move(*changes)));
  if (!built) return std::unexpected(std::move(built.error()));
  if (built->empty()) return probe(gateway, space_id);
  for (std::size_t start = 0; start < built->size(); start += batch_size) {
    const auto first = built->begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = built->begin() + static_cast<std::ptrdiff_t>(std::min(start + batch_size, built->size()));
    if (auto sent = push_chunk(store, gateway, space_id, std::vector<Pending>(first, last)); !sent) {
      return std::unexpected(std::move(sent.error()));
    }
  }
  return {};
}

// Later rounds read past the rows handled in this round and not accepted, which are still in the outbox, so
// they cannot hide newer changes behind them; accepted rows have left it, so a round reads what it sends.
Result<void> outbox_upload(LocalStore& store, Gateway& gateway, const std::string& space_id, bool full,
                           const Warn& warn) {
  HandledSet handled;
  std::size_t accepted = 0;
  bool pushed = false;
  for (;;) {
    auto rows = store.outbox(batch_size + (handled.size() - accepted), full);
    if (!rows) return std::unexpected(GatewayError::local(rows.error()));
    std::erase_if(*rows, [&](const LocalChange& c) { return handled.contains({c.record_id, c.seq}); });
    if (rows->empty()) break;
    sort_by_seq(*rows);
    if (rows->size() > batch_size) rows->resize(batch_size);
    for (const auto& row : *rows) handled.emplace(row.record_id, row.seq);
    auto base_revs = store.base_revs(space_id);
    if (!base_revs) return std::unexpected(GatewayError::local(base_revs.error()));
    auto built = build_all(store, space_id, *base_revs, one_per_record(std::move(*rows)));
    if (!built) return std::unexpected(std::move(built.error()));
    if (built->empty()) continue;
    auto sent = push_chunk(store, gateway, space_id, std::move(*built));
    if (!sent) return std::unexpected(std::move(sent.error()));
    accepted += *sent;
    pushed = true;
  }
  if (handled.size() > accepted && warn) {
    warn("sync pass left " + std::to_string(handled.size() - accepted) + " records unaccepted");
  }
  if (!pushed) return probe(gateway, space_id);
  return {};
}

}  // namespace

Result<std::optional<Pending>> build(LocalStore& store, const std::string& space_id,
                                     const std::map<std::string, std::int64_t>& base_revs, const LocalChange& change) {
  const auto rev = base_revs.find(change.record_id);
  Pending pending{change, change.record_id, std::nullopt, rev == base_revs.end() ? 0 : rev->second, change.deleted};
  if (!change.deleted) {
    if (!change.command) return std::optional<Pending>();
    auto base = store.base_body(space_id, change.record_id);
    if (!base) return std::unexpected(GatewayError::local(base.error()));
    pending.body =
        record::command_to_body(*change.command, change.usage, change.updated_at_ms, *base, change.platform_fields);
  }
  return std::optional<Pending>(std::move(pending));
}

Ack ack_of(const Pending& pending, std::int64_t rev) {
  return Ack{pending.change.record_id, pending.body, pending.change.seq, rev, pending.change.deleted};
}

Result<std::size_t> push_chunk(LocalStore& store, Gateway& gateway, const std::string& space_id,
                               std::vector<Pending> batch) {
  auto results = gateway.push(space_id, plain_of(batch));
  if (!results) return std::unexpected(std::move(results.error()));
  std::vector<Ack> acks;
  std::vector<Pending> again;
  for (auto& pending : batch) {
    const PushResult* result = first_result(*results, pending.record_id, [](const PushResult&) { return true; });
    if (!result) continue;
    if (result->ok) {
      acks.push_back(ack_of(pending, result->rev));
    } else if (result->conflict) {
      // This device's change wins: it goes again on top of the cloud's current version.
      pending.base_rev = result->current_rev.value_or(0);
      again.push_back(std::move(pending));
    }
  }
  if (auto written = write_acks(store, space_id, acks); !written) return std::unexpected(std::move(written.error()));
  std::size_t accepted = acks.size();
  if (again.empty()) return accepted;

  auto second = gateway.push(space_id, plain_of(again));
  if (!second) return std::unexpected(std::move(second.error()));
  acks.clear();
  for (const auto& pending : again) {
    if (const PushResult* ok = first_result(*second, pending.record_id, [](const PushResult& r) { return r.ok; })) {
      acks.push_back(ack_of(pending, ok->rev));
    }
  }
  if (auto written = write_acks(store, space_id, acks); !written) return std::unexpected(std::move(written.error()));
  return accepted + acks.size();
}

Result<void> run_once(LocalStore& store, Gateway& gateway, const std::string& space_id, bool initial, bool full,
                      const Warn& warn) {
  if (initial) return initial_upload(store, gateway, space_id);
  return outbox_upload(store, gateway, space_id, full, warn);
}

}  // namespace quorvel_sync::engine
