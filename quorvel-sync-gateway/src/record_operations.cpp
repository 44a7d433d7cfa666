// Records, snapshots and trash of a space. Bodies cross the pipe in plain text and leave this process only
// sealed with the record key, bound to the space and record they belong to.

#include <algorithm>
#include <limits>

#include "op_support.hpp"
#include "operations.hpp"
#include "quorvel_cloud/texts.hpp"
#include "quorvel_sync/ipc/messages.hpp"
#include "quorvel_sync_gateway/texts.hpp"

namespace quorvel_sync_gateway::operations {

namespace api = quorvel_cloud::api;
namespace crypto = quorvel_cloud::crypto;
namespace ipc = quorvel_sync::ipc;
using quorvel_cloud::CloudClient;
using quorvel_cloud::CloudError;
using quorvel_cloud::segment;

namespace {

// The two limits act differently: a push over its limit is refused whole, while a pull limit out
// of range is brought into it.
inline constexpr std::size_t max_push_changes = 500;
inline constexpr std::uint32_t max_pull_limit = 1000;

// The id passes through segment() before it joins the path; snapshots_get does the same with the
// snapshot id.
std::string space_path(std::string_view space_id) { return "/v1/spaces/" + segment(space_id); }

// Revisions travel to the engine as signed numbers; one beyond that range is an answer this helper cannot read.
std::optional<std::int64_t> signed_rev(std::uint64_t rev) {
  // The comparison has to come before the cast: 9223372036854775807 passes, but
  // 9223372036854775808 would turn into a negative revision.
  if (rev > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return static_cast<std::int64_t>(rev);
}

ErrorBody unreadable_answer() { return cloud_error(CloudError::protocol()); }

}  // namespace

// Fetches one page and opens its bodies with the master key, passing the cloud's next_since and
// has_more on. One unreadable revision or body fails the page, so a result that arrives holds each
// record the cloud sent.
Result records_pull(State& state, const Args& args) {
  auto decoded = decode_args<ipc::RecordsPullArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // Asked for before the request, so that without a key the cloud is not called for records at
  // all.
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  // Clamped, not refused: 0 asks for 1 record, 5000 asks for 1000.
  const std::uint32_t limit = std::clamp<std::uint32_t>(decoded->limit, 1, max_pull_limit);
  const std::string path = space_path(decoded->space_id) + "/records?since=" + std::to_string(decoded->since) +
                           "&limit=" + std::to_string(limit);
  auto page = state.authed([&](CloudClient& client) { return call_json<api::PullResponse>(client, "GET", path); });
  if (!page) return std::unexpected(std::move(page.error()));

  ipc::RecordsPullResult result;
  result.records.reserve(page->records.size());
  for (const api::Record& record : page->records) {
    auto rev = signed_rev(record.rev);
    if (!rev) return std::unexpected(unreadable_answer());
    std::optional<std::string> body;
    // A deletion, or a record that came without ciphertext, goes on with no body, and nothing is
    // decrypted for it.
    if (!record.deleted && record.ciphertext) {
      auto text = state.decrypt(*master_key, decoded->space_id, record.record_id, *record.ciphertext);
      // No partial page: the engine would otherwise move its cursor past a record it never saw.
      if (!text) return std::unexpected(local(text.error()));
      body = std::move(*text);
    }
    result.records.push_back(ipc::PulledRecord{record.record_id, *rev, record.deleted, std::move(body)});
  }
  result.next_since = page->next_since;
  result.has_more = page->has_more;
  return result.write();
}

// Seals the changes, sends them in one POST, then pairs the cloud's two answer lists with the
// changes by record id. The result holds one outcome per change, in the order the changes were
// given, whatever order the cloud answered in.
Result records_push(State& state, const Args& args) {
  auto decoded = decode_args<ipc::RecordsPushArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  // Checked before the key is asked for or anything is sealed; 500 changes pass, 501 do not.
  if (decoded->changes.size() > max_push_changes) {
    return std::unexpected(
        local(quorvel_cloud::texts::fill_text(texts::too_many_changes, {std::to_string(max_push_changes)})));
  }
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));

  // Every change is sealed before anything is sent, so a bad one sends nothing.
  api::PushRequest request;
  request.changes.reserve(decoded->changes.size());
  for (const ipc::PushChange& change : decoded->changes) {
    // A negative base_rev counts as 0. Without the max, the cast would turn -1 into
    // 18446744073709551615.
    api::RecordChange out{change.record_id, static_cast<std::uint64_t>(std::max<std::int64_t>(change.base_rev, 0)),
                          std::nullopt, change.deleted};
    // A deletion is sent without ciphertext, and a body given with it is ignored.
    if (!change.deleted) {
      // Only a missing body is malformed; an empty text is still a body and goes on to be sealed.
      if (!change.body) return std::unexpected(ErrorBody::protocol());
      if (!crypto::ids_fit_associated_data(decoded->space_id, change.record_id)) {
        return std::unexpected(ErrorBody::protocol());
      }
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(change.body->data());
      auto sealed = crypto::encrypt_record(*master_key, decoded->space_id, change.record_id,
                                           std::span<const std::uint8_t>(bytes, change.body->size()));
      if (!sealed) return std::unexpected(local(sealed.error()));
      out.ciphertext = std::move(*sealed);
    }
    request.changes.push_back(std::move(out));
  }
  const std::string body = api::encode(request);
  const std::string path = space_path(decoded->space_id) + "/records";
  // The callback only copies the path and body built above, so each run of it would send the same
  // sealed changes.
  auto pushed =
      state.authed([&](CloudClient& client) { return call_json<api::PushResponse>(client, "POST", path, body); });
  if (!pushed) return std::unexpected(std::move(pushed.error()));

  ipc::RecordsPushResult result;
  result.results.reserve(decoded->changes.size());
  for (const ipc::PushChange& change : decoded->changes) {
    // Starts as neither applied nor in conflict. A change the cloud names in neither list keeps
    // both flags false, which does not say that it was stored.
    ipc::PushOutcome outcome{change.record_id, false, 0, false, std::nullopt};
    // The applied list wins if an id is in both, and the first match counts, so two changes with
    // one id get the same outcome. If the cloud applied "a" at revision 12 and reports a conflict
    // for "b" at 9, "a" gets ok with rev 12, and "b" gets conflict with current_rev 9 and keeps
    // rev 0.
    const auto applied = std::ranges::find(pushed->applied, change.record_id, &api::AppliedChange::record_id);
    if (applied != pushed->applied.end()) {
      auto rev = signed_rev(applied->rev);
      // The cloud has already listed this change as applied, so an error here does not mean that
      // nothing was stored.
      if (!rev) return std::unexpected(unreadable_answer());
      outcome.ok = true;
      outcome.rev = *rev;
    } else {
      const auto conflict = std::ranges::find(pushed->conflicts, change.record_id, &api::ConflictChange::record_id);
      if (conflict != pushed->conflicts.end()) {
        auto current = signed_rev(conflict->current_rev);
        if (!current) return std::unexpected(unreadable_answer());
        outcome.conflict = true;
        outcome.current_rev = *current;
      }
    }
    result.results.push_back(std::move(outcome));
  }
  return result.write();
}

// Needs no master key: id, day and record count are passed on as the cloud gave them, and nothing
// is decrypted.
Result snapshots_list(State& state, const Args& args) {
  auto decoded = decode_args<ipc::SnapshotsListArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  const std::string path = space_path(decoded->space_id) + "/snapshots";
  auto listed = state.authed([&](CloudClient& client) { return call_json<api::SnapshotList>(client, "GET", path); });
  if (!listed) return std::unexpected(std::move(listed.error()));
  ipc::SnapshotsListResult result;
  result.snapshots.reserve(listed->snapshots.size());
  for (const api::SnapshotMeta& snapshot : listed->snapshots) {
    result.snapshots.push_back(ipc::SnapshotInfo{snapshot.id, snapshot.day, snapshot.record_count});
  }
  return result.write();
}

// Opens a snapshot's records in one answer, without paging. As in records_pull, one record that
// fails to open fails the call, so the caller never gets a snapshot with a silent gap.
Result snapshots_get(State& state, const Args& args) {
  auto decoded = decode_args<ipc::SnapshotsGetArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  const std::string path = space_path(decoded->space_id) + "/snapshots/" + segment(decoded->snapshot_id);
  auto detail = state.authed([&](CloudClient& client) { return call_json<api::SnapshotDetail>(client, "GET", path); });
  if (!detail) return std::unexpected(std::move(detail.error()));
  ipc::SnapshotsGetResult result;
  result.records.reserve(detail->records.size());
  for (const api::SnapshotRecord& record : detail->records) {
    auto rev = signed_rev(record.rev);
    if (!rev) return std::unexpected(unreadable_answer());
    // Opening takes the space and record ids, as for a live record; the snapshot id plays no part.
    auto text = state.decrypt(*master_key, decoded->space_id, record.record_id, record.ciphertext);
    if (!text) return std::unexpected(local(text.error()));
    result.records.push_back(ipc::SnapshotRecord{record.record_id, *rev, std::move(*text)});
  }
  return result.write();
}

// Without a master key the call fails outright; the leniency below covers only single bodies that
// do not open.
Result trash_list(State& state, const Args& args) {
  auto decoded = decode_args<ipc::TrashListArgs>(args);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  auto master_key = state.master_key();
  if (!master_key) return std::unexpected(std::move(master_key.error()));
  const std::string path = space_path(decoded->space_id) + "/trash";
  auto trash = state.authed([&](CloudClient& client) { return call_json<api::TrashList>(client, "GET", path); });
  if (!trash) return std::unexpected(std::move(trash.error()));
  ipc::TrashListResult result;
  result.records.reserve(trash->records.size());
  for (const api::TrashRecord& record : trash->records) {
    auto rev = signed_rev(record.rev);
    // Revisions get no such leniency: one that does not fit the signed range fails the whole list.
    if (!rev) return std::unexpected(unreadable_answer());
    // A deleted record that no longer opens is still listed, without its body.
    auto text = state.decrypt(*master_key, decoded->space_id, record.record_id, record.ciphertext);
    result.records.push_back(ipc::TrashRecord{record.record_id, *rev, record.deleted_at,
                                              text ? std::optional<std::string>(std::move(*text)) : std::nullopt});
  }
  return result.write();
}

}  // namespace quorvel_sync_gateway::operations
