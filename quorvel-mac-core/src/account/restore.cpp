/*
 * Restores commands from the cloud: it lists the sources and their versions, opens a review
 * session for a chosen version, and afterwards joins this Mac to the cloud. Callers name sources
 * and versions by index, and the restore cache behind with_restore gives those indexes their
 * meaning. So restore_sources or history must run first to fill the cache, and a fresh list
 * replaces the one that older indexes referred to. restore_start downloads and pairs the records
 * but changes no sync setting; it leaves the join choice in the CloudContext, which finish_restore
 * later acts on.
 */
#include <quorvel_sync/engine.hpp>
#include <quorvel_sync_host/account_rules.hpp>
#include <quorvel_sync_host/caller_gateway.hpp>
#include <quorvel_sync_host/restore.hpp>
#include <quorvel_sync_host/runner.hpp>

#include "account/account.hpp"
#include "account/account_texts.hpp"
#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "sync/sync_service.hpp"

namespace quorvel_mac_core::account {

namespace rules = quorvel_sync_host::account;
namespace restore = quorvel_sync_host::restore;
using nlohmann::json;
using quorvel_sync::record::PlainRecord;
using rules::Source;
using rules::Version;

namespace {

// This engine runs on a Mac as far as the cloud is concerned.
constexpr bool this_is_mac = true;
constexpr std::uint32_t pull_page = 500;

// The cache is written in one step after both requests have succeeded, so a failed reload leaves
// the earlier list and its indexes in place.
Result<std::vector<Source>> load_sources(engine::Engine& engine) {
  auto answer = call(engine, "status", json::object());
  if (!answer) return std::unexpected(answer.error());
  auto status = typed<quorvel_sync::ipc::StatusResult>(*answer);
  if (!status) return std::unexpected(status.error());
  auto devices = device_list(engine);
  if (!devices) return std::unexpected(devices.error());
  auto sources = rules::restore_sources(*devices);
  engine.sync_host().with_restore([&](sync_host::RestoreCache& cache) {
    cache.had_device = status->device_id.has_value();
    cache.sources = sources;
    // Versions are stored under a source's position in the list. With a new list the same position
    // may be another source, so keeping them would offer one device's snapshots under another's
    // name.
    cache.versions.clear();
  });
  return sources;
}

// Returns copies, so the caller can go on to slow requests without holding on to the cache. The
// device flag comes from the same cache access as the source, so the two belong to the same load.
// With three cached sources, index 2 is the last valid one and 3 is refused, as is any index while
// the list is empty.
Result<std::pair<Source, bool>> source_at(engine::Engine& engine, std::uint64_t index) {
  return engine.sync_host().with_restore([&](const sync_host::RestoreCache& cache) -> Result<std::pair<Source, bool>> {
    if (index >= cache.sources.size()) return fail(ErrorCode::invalid_argument, std::string(texts::no_such_source));
    return std::pair{cache.sources[index], cache.had_device};
  });
}

// Asks for the snapshots again on each call and replaces what the cache held for this index. The
// order of the returned list matters: a position in it is the version index that restore_start
// takes.
Result<std::vector<Version>> versions_of(engine::Engine& engine, std::uint64_t index, const Source& source) {
  auto answer = call(engine, "snapshots.list", json{{"spaceId", source.space_id}});
  if (!answer) return std::unexpected(answer.error());
  auto list = typed<quorvel_sync::ipc::SnapshotsListResult>(*answer);
  if (!list) return std::unexpected(list.error());
  auto versions = rules::restore_versions(source, std::move(list->snapshots));
  engine.sync_host().with_restore([&](sync_host::RestoreCache& cache) { cache.versions[index] = versions; });
  return versions;
}

Result<std::vector<PlainRecord>> pull_latest(engine::Engine& engine, const std::string& space_id) {
  auto connection = engine.sync_host().caller(engine);
  if (!connection) return std::unexpected(connection.error());
  quorvel_sync_host::client::CallerGateway gateway(*connection);
  auto records = quorvel_sync::engine::pull_all(gateway, space_id, pull_page);
  if (!records) {
    const auto& error = records.error();
    return std::unexpected(
        CoreError::cloud(error.code, quorvel_sync_host::client::user_message(error.code, error.message)));
  }
  return std::move(*records);
}

// Brings a snapshot's records into the same PlainRecord form that pull_latest gives, so
// restore_start can treat both alike. Bodies are moved out of the answer, which is not used again.
Result<std::vector<PlainRecord>> snapshot_records(engine::Engine& engine, const std::string& space_id,
                                                  const std::string& snapshot_id) {
  auto answer = call(engine, "snapshots.get", json{{"spaceId", space_id}, {"snapshotId", snapshot_id}});
  if (!answer) return std::unexpected(answer.error());
  auto got = typed<quorvel_sync::ipc::SnapshotsGetResult>(*answer);
  if (!got) return std::unexpected(got.error());
  std::vector<PlainRecord> out;
  for (auto& r : got->records) out.push_back({std::move(r.record_id), std::move(r.body), r.rev, false});
  return out;
}

}  // namespace

Result<Sources> restore_sources(engine::Engine& engine) {
  auto sources = load_sources(engine);
  if (!sources) return std::unexpected(sources.error());
  // load_sources returns just the list, so the device flag it stored is read back from the cache.
  const bool had_device =
      engine.sync_host().with_restore([](const sync_host::RestoreCache& cache) { return cache.had_device; });
  const std::int64_t now = quorvel_sync_host::runner::now_ms();
  Sources out{had_device, {}};
  for (std::size_t i = 0; i < sources->size(); ++i) {
    const Source& s = (*sources)[i];
    const bool same = rules::same_platform(s.platform, this_is_mac);
    out.sources.push_back({i, s.device_id, s.name, s.platform, rules::platform_text(s.platform), same, s.current,
                           rules::last_sync_text(s.last_sync, now), s.record_count,
                           same ? std::string() : std::string(texts::other_platform_note)});
  }
  return out;
}

// Works on the cached source list, so the index must come from the latest listing. A version
// without a snapshot id is the current cloud state and gets a fixed label in place of a day.
Result<Versions> restore_versions(engine::Engine& engine, std::uint64_t index) {
  auto source = source_at(engine, index);
  if (!source) return std::unexpected(source.error());
  auto versions = versions_of(engine, index, source->first);
  if (!versions) return std::unexpected(versions.error());
  Versions out;
  for (std::size_t i = 0; i < versions->size(); ++i) {
    const Version& v = (*versions)[i];
    out.versions.push_back(
        {i, v.snapshot_id ? rules::day_text(v.day) : std::string(texts::latest_state), v.record_count});
  }
  return out;
}

// Computes what the restore dialog may offer and what it preselects. For a Mac source with no
// device registered here, the values are true, true, false, true, false. With a registered device,
// the current Mac source and 12 local commands, they are false, false, false, true, true. With 0
// local commands the last one turns false, as there is nothing to replace.
Result<RestoreOptions> restore_options(engine::Engine& engine, std::uint64_t index) {
  auto source = source_at(engine, index);
  if (!source) return std::unexpected(source.error());
  const auto& [chosen, had_device] = *source;
  const bool same = rules::same_platform(chosen.platform, this_is_mac);
  auto commands = command_count(engine);
  if (!commands) return std::unexpected(commands.error());
  return RestoreOptions{!had_device, !had_device && same, false, same,
                        had_device && chosen.current && same && *commands > 0};
}

// Makes one snapshot request per source, and the first failure fails the whole history. A source
// without snapshots still gets a group, with an empty list.
Result<History> history(engine::Engine& engine) {
  auto sources = load_sources(engine);
  if (!sources) return std::unexpected(sources.error());
  History out;
  for (std::size_t i = 0; i < sources->size(); ++i) {
    const Source& s = (*sources)[i];
    auto versions = versions_of(engine, i, s);
    if (!versions) return std::unexpected(versions.error());
    HistoryGroup group{i, s.name, rules::platform_text(s.platform), s.current, {}};
    for (std::size_t v = 0; v < versions->size(); ++v) {
      const Version& version = (*versions)[v];
      // The latest state is left out of the history, but v still counts it. If a list holds the
      // latest state and then two snapshots, the rows carry 1 and 2, and restore_start finds the
      // same entries under those numbers.
      if (!version.snapshot_id) continue;
      group.snapshots.push_back({v, rules::day_text(version.day), version.record_count.value_or(0)});
    }
    out.groups.push_back(std::move(group));
  }
  return out;
}

Result<RestoreStarted> restore_start(engine::Engine& engine, std::uint64_t index, std::uint64_t version_index,
                                     bool takeover, bool replace) {
  auto picked = source_at(engine, index);
  if (!picked) return std::unexpected(picked.error());
  const auto [source, had_device] = *picked;
  // Uses the cached versions if there are any, so that version_index picks the entry the caller
  // was shown even if a newer snapshot has appeared since. The list is copied out before the cache
  // is released.
  auto stored = engine.sync_host().with_restore([&](const sync_host::RestoreCache& cache) {
    const auto found = cache.versions.find(index);
    return found == cache.versions.end() ? std::optional<std::vector<Version>>() : found->second;
  });
  if (!stored) {
    auto fetched = versions_of(engine, index, source);
    if (!fetched) return std::unexpected(fetched.error());
    stored = std::move(*fetched);
  }
  if (version_index >= stored->size()) return fail(ErrorCode::invalid_argument, std::string(texts::no_such_version));
  const Version version = (*stored)[version_index];
  const auto join = rules::restore_join(had_device, source, takeover, this_is_mac);

  // The latest records are needed even when a snapshot is restored, because restore_identity
  // compares the chosen set with the cloud's present state.
  auto latest = pull_latest(engine, source.space_id);
  if (!latest) return std::unexpected(latest.error());
  std::vector<PlainRecord> records;
  if (version.snapshot_id) {
    auto snapshot = snapshot_records(engine, source.space_id, *version.snapshot_id);
    if (!snapshot) return std::unexpected(snapshot.error());
    records = std::move(*snapshot);
  } else {
    // Copied and not moved, since restore_identity below still reads latest.
    records = *latest;
  }
  const auto set = restore::restore_set(records);
  const bool same = rules::same_platform(source.platform, this_is_mac);
  auto candidates = restore::from_cloud(set, this_is_mac, same, source.name);
  std::vector<review::CandidatePair> pairs;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Candidate i is matched with set.items[i], so from_cloud must keep the order and number of
    // the items. Bindings are taken over from a source on the same platform; for another platform
    // the pair carries none.
    pairs.emplace_back(std::move(candidates[i]),
                       same ? sync_service::binding_from_extra(set.items[i].decoded.extra) : std::nullopt);
  }
  const auto identity = restore::restore_identity(source.space_id, *latest, set, join.hand_over);

  auto library = api::service(engine);
  if (!library) return std::unexpected(library.error());
  review::CloudContext context;
  // Without an identity the context keeps its default uid map and base.
  if (identity) {
    context.uid_map = identity->aliases;
    context.base = quorvel_store::CloudBase{identity->space_id, identity->revisions};
  }
  context.source = source;
  context.join = join.mode;
  const std::string summary = rules::restore_summary(source.name, version);

  auto& sessions = engine.review_sessions();
  // The lock is taken after the downloads, so other users of the sessions don't wait for the
  // network.
  std::lock_guard lock(sessions.mutex());
  // Replacing needs both the request and a source of the same platform. A replace request for
  // another platform's source opens as a merge.
  auto session = sessions.open_cloud(std::move(pairs), library->commands(),
                                     replace && same ? review::ReviewMode::replace_all : review::ReviewMode::merge,
                                     std::move(context));
  if (!session) return std::unexpected(session.error());
  return RestoreStarted{*session, summary, set.undecodable};
}

// A join that fails is reported inside CloudJoined, not as an error, because the caller still
// needs the account state that goes with it. An error result comes back when the login email or
// the state can't be read.
Result<CloudJoined> finish_restore(engine::Engine& engine, const review::CloudContext& context) {
  std::optional<std::string> join_error;
  if (context.join == rules::JoinMode::reenable) {
    if (auto again = reenable(engine); !again) join_error = again.error().message;
  } else {
    auto email = logged_in_email(engine);
    if (!email) return std::unexpected(email.error());
    const bool take_over = context.join == rules::JoinMode::takeover;
    // A takeover continues the source device under its own name; a new registration uses this
    // Mac's default name.
    const std::string name = take_over ? context.source.name : default_device_name(engine);
    const auto joined =
        take_over ? enable_device(engine, "device.attach",
                                  json{{"deviceId", context.source.device_id}, {"takeover", true}}, name, *email)
                  : enable_device(engine, "device.register", json{{"name", name}}, name, *email);
    if (!joined) {
      const auto& error = joined.error();
      // An error without a cloud code arose on this side and is passed on under the code "local".
      join_error =
          rules::join_error(!take_over, {error.cloud_code.value_or("local"), error.message}, context.source.name);
    }
  }
  engine.emit(events::AccountChanged{});
  auto now = state(engine);
  if (!now) return std::unexpected(now.error());
  // Braced initialisers run from left to right, so has_value is read before join_error is moved.
  return CloudJoined{!join_error.has_value(), std::move(*now), std::move(join_error)};
}

}  // namespace quorvel_mac_core::account
