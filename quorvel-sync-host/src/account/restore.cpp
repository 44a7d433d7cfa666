/*
 * Prepares what a restore from the cloud offers and applies. Devices become sources, a source and
 * its snapshots become versions, and restore_join decides how this computer enters the space. The
 * records of the chosen version pass through restore_set, whose decoded items feed both
 * from_cloud, which builds review candidates, and restore_identity, which keeps record ids and
 * revisions. The functions share no state; each works from its arguments alone.
 */
#include <algorithm>

#include <quorvel_core/fill.hpp>
#include <quorvel_core/normalize.hpp>

#include "account/account_texts.hpp"
#include "quorvel_sync_host/account_rules.hpp"
#include "quorvel_sync_host/restore.hpp"

namespace quorvel_sync_host::account {

std::vector<Source> restore_sources(const std::vector<quorvel_sync::ipc::DeviceInfo>& devices) {
  std::vector<Source> out;
  for (const auto& d : devices) {
    // Comes before the dereference below: a device without a space is left out.
    if (!d.space_id) continue;
    out.push_back({d.id, *d.space_id, d.name, d.platform, d.last_sync_at, d.record_count, d.current});
  }
  // Being stable, the sort only moves the current device to the front; the others keep the order
  // they came in.
  std::stable_sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.current && !b.current; });
  return out;
}

std::vector<Version> restore_versions(const Source& source, std::vector<quorvel_sync::ipc::SnapshotInfo> snapshots) {
  // Days are compared as text, which gives newest first as long as they are written year first
  // with leading zeros.
  std::stable_sort(snapshots.begin(), snapshots.end(), [](const auto& a, const auto& b) { return a.day > b.day; });
  // The live state is added after the sort so that it stays first. Its missing snapshot id is what
  // restore_summary uses to tell it from a snapshot.
  std::vector<Version> out{{source.record_count, std::nullopt, ""}};
  for (auto& s : snapshots) out.push_back({s.record_count, std::move(s.id), std::move(s.day)});
  return out;
}

JoinDecision restore_join(bool already_device, const Source& source, bool takeover, bool this_is_mac) {
  // Being a device already outranks a takeover request, so takeover is not looked at here.
  if (already_device) return {JoinMode::reenable, source.current};
  if (takeover && same_platform(source.platform, this_is_mac)) return {JoinMode::takeover, true};
  return {JoinMode::new_device, false};
}

std::string restore_summary(std::string_view source_name, const Version& version) {
  const std::string part = version.snapshot_id ? quorvel_core::fill(texts::snapshot_part, day_text(version.day))
                                               : std::string(texts::latest_part);
  if (version.record_count) {
    return quorvel_core::fill(texts::summary_counted, source_name, part, std::to_string(*version.record_count));
  }
  return quorvel_core::fill(texts::summary, source_name, part);
}

}  // namespace quorvel_sync_host::account

namespace quorvel_sync_host::restore {

namespace texts = account::texts;
using quorvel_sync::record::TargetClass;

RestoreSet restore_set(const std::vector<quorvel_sync::record::PlainRecord>& records) {
  RestoreSet set;
  for (const auto& record : records) {
    // Deleted and empty records are skipped without counting as undecodable; that count covers
    // only bodies that failed to decode.
    if (record.deleted || !record.body) continue;
    auto decoded = quorvel_sync::record::body_to_command(*record.body);
    if (!decoded) {
      ++set.undecodable;
      continue;
    }
    set.items.push_back({record.record_id, std::move(*decoded)});
  }
  return set;
}

std::vector<quorvel_runtime::review::ReviewCandidate> from_cloud(const RestoreSet& set, bool this_is_mac,
                                                                 bool same_platform, std::string_view source_name) {
  std::vector<quorvel_runtime::review::ReviewCandidate> out;
  const std::string origin = quorvel_core::fill(texts::origin, source_name);
  for (const auto& item : set.items) {
    std::optional<std::string> warning;
    switch (quorvel_sync::record::classify_target(item.decoded.command.target)) {
      case TargetClass::windows:
        // No warning is given only if this computer runs Windows and the source shares its
        // platform; the mac case mirrors this.
        if (this_is_mac || !same_platform) warning = std::string(texts::windows_only);
        break;
      case TargetClass::mac:
        if (!this_is_mac || !same_platform) warning = std::string(texts::mac_only);
        break;
      case TargetClass::portable:
      case TargetClass::unknown: break;
    }
    out.push_back({origin, item.decoded.command, std::nullopt, std::move(warning)});
  }
  return out;
}

std::optional<account::RestoreIdentity> restore_identity(const std::string& space_id,
                                                         const std::vector<quorvel_sync::record::PlainRecord>& latest,
                                                         const RestoreSet& set, bool hand_over) {
  if (!hand_over) return std::nullopt;
  account::RestoreIdentity identity;
  identity.space_id = space_id;
  for (const auto& item : set.items) {
    // Aliases that normalize to the same text share one entry, and the last item wins.
    identity.aliases[quorvel_core::normalize(item.decoded.command.alias)] = item.record_id;
  }
  // Revisions come from every latest record, including the deleted and undecodable ones that the
  // set left out.
  for (const auto& record : latest) identity.revisions.emplace_back(record.record_id, record.rev);
  return identity;
}

}  // namespace quorvel_sync_host::restore
