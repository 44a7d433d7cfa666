#pragma once
// Restoring commands from a device space of the account: the sources and their versions, the join after the
// review, the identity hand-over, the summary line, and the review candidates made from the decoded records.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <quorvel_runtime/review_session.hpp>
#include <quorvel_sync/ipc/messages.hpp>
#include <quorvel_sync/record.hpp>

namespace quorvel_sync_host::account {

struct Source {
  std::string device_id;
  std::string space_id;
  std::string name;
  std::string platform;
  std::optional<std::string> last_sync;
  std::uint64_t record_count = 0;
  bool current = false;
};

// The latest state has no snapshot id.
struct Version {
  std::optional<std::uint64_t> record_count;
  std::optional<std::string> snapshot_id;
  std::string day;
};

enum class JoinMode { takeover, new_device, reenable };

struct JoinDecision {
  JoinMode mode = JoinMode::new_device;
  bool hand_over = false;
};

struct RestoreIdentity {
  std::map<std::string, std::string> aliases;  // normalised primary alias -> record id
  std::string space_id;
  std::vector<std::pair<std::string, std::int64_t>> revisions;
};

// Devices that still have a space, this computer's first, the others in list order.
std::vector<Source> restore_sources(const std::vector<quorvel_sync::ipc::DeviceInfo>& devices);
// The latest state, then the snapshots by day, newest first.
std::vector<Version> restore_versions(const Source& source, std::vector<quorvel_sync::ipc::SnapshotInfo> snapshots);
JoinDecision restore_join(bool already_device, const Source& source, bool takeover, bool this_is_mac);
std::string restore_summary(std::string_view source_name, const Version& version);

}  // namespace quorvel_sync_host::account

namespace quorvel_sync_host::restore {

struct RestoreItem {
  std::string record_id;
  quorvel_sync::record::DecodedRecord decoded;
};

struct RestoreSet {
  std::vector<RestoreItem> items;
  std::uint64_t undecodable = 0;
};

// Deleted records and records without a body are skipped; bodies that cannot be read are counted.
RestoreSet restore_set(const std::vector<quorvel_sync::record::PlainRecord>& records);
std::vector<quorvel_runtime::review::ReviewCandidate> from_cloud(const RestoreSet& set, bool this_is_mac,
                                                                 bool same_platform, std::string_view source_name);
std::optional<account::RestoreIdentity> restore_identity(const std::string& space_id,
                                                         const std::vector<quorvel_sync::record::PlainRecord>& latest,
                                                         const RestoreSet& set, bool hand_over);

}  // namespace quorvel_sync_host::restore
