/*
 * Carries each answer from a handler to JSON in plain value types: a handler fills a record, and
 * account_api::to_value turns it into the answer's data. Larger records are built from smaller
 * ones, such as a list from its rows. Flags start as false, numbers as zero and texts as empty, so
 * a handler sets just what applies, while std::optional marks a value that can really be absent.
 */
#pragma once
// The records the account and sync operations answer with. Each becomes one JSON object with snake_case keys;
// every key is always written, an absent value as null.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_mac_core/events.hpp"

namespace quorvel_mac_core::account {

using SyncStatus = events::SyncStatus;

struct Entry {
  std::string text;
  std::string tone;
  std::string email;
};

struct AccountState {
  bool available = false;
  // Set by state() to "login", "setup", "unlock" or "overview", depending on the sign-in, the key
  // envelope, the unlocked flag and the sync flag, in that order.
  std::string page;
  // True when the keys are unlocked but sync is off. The page is "unlock" in that case too, so
  // this flag tells it apart from one still waiting for a secret.
  bool choose_restore = false;
  bool logged_in = false;
  std::string email;
  bool unlocked = false;
  bool has_key_envelope = false;
  bool sync_enabled = false;
  bool bound = false;
  Entry entry;
  std::uint64_t local_commands = 0;
  std::string default_device_name;
};

struct CodeSent {
  std::uint32_t resend_seconds = 0;
};

struct PasswordCheck {
  std::string strength_text;
  std::string strength_tone;
  std::optional<std::string> problem;
};

struct RecoveryKeyInfo {
  std::string recovery_key;
  // Positions counted from one, so the zero-based pick 0 is stored here as 1.
  std::array<std::uint32_t, 4> groups{};
  std::string groups_label;
};

struct Confirmed {
  bool ok = false;
};

struct Overview {
  std::string email;
  // The type comes from events, so argument-dependent lookup would not search this namespace for a
  // to_json; status_json converts it by name instead.
  SyncStatus status;
  std::uint64_t command_count = 0;
};

struct DeviceRow {
  std::string device_id;
  // Absent when the device has no space. devices_list leaves out a removed device without one, and
  // delete_device_data finds the owner by it.
  std::optional<std::string> space_id;
  std::string name;
  std::string platform;
  std::string platform_text;
  bool current = false;
  bool removed = false;
  std::string last_sync_text;
  std::string created_text;
  std::uint64_t record_count = 0;
  std::string remove_title;
  std::string remove_message;
};

struct DeviceList {
  std::vector<DeviceRow> devices;
};

struct SourceRow {
  std::uint64_t index = 0;
  std::string device_id;
  std::string name;
  std::string platform;
  std::string platform_text;
  bool same_platform = false;
  bool current = false;
  std::string last_sync_text;
  std::uint64_t record_count = 0;
  std::string note;
};

struct Sources {
  bool enabled = false;
  std::vector<SourceRow> sources;
};

struct VersionRow {
  std::uint64_t index = 0;
  std::string label;
  std::optional<std::uint64_t> record_count;
};

struct Versions {
  std::vector<VersionRow> versions;
};

struct RestoreOptions {
  bool ask_device = false;
  bool takeover_allowed = false;
  bool takeover_default = false;
  bool replace_allowed = false;
  bool replace_default = false;
};

struct SnapshotRow {
  std::uint64_t version_index = 0;
  std::string day_text;
  std::uint64_t record_count = 0;
};

struct HistoryGroup {
  std::uint64_t source_index = 0;
  std::string name;
  std::string platform_text;
  bool current = false;
  std::vector<SnapshotRow> snapshots;
};

struct History {
  std::vector<HistoryGroup> groups;
};

struct RestoreStarted {
  std::uint32_t session = 0;
  std::string summary;
  std::uint64_t undecodable = 0;
};

struct CloudJoined {
  bool joined = false;
  AccountState state;
  std::optional<std::string> join_error;
};

// nlohmann finds these overloads by argument-dependent lookup, so they must stay in the namespace
// of their records. A record type without one makes to_value fail at compile time, not at run
// time.
void to_json(nlohmann::json& out, const Entry& r);
void to_json(nlohmann::json& out, const AccountState& r);
void to_json(nlohmann::json& out, const CodeSent& r);
void to_json(nlohmann::json& out, const PasswordCheck& r);
void to_json(nlohmann::json& out, const RecoveryKeyInfo& r);
void to_json(nlohmann::json& out, const Confirmed& r);
void to_json(nlohmann::json& out, const Overview& r);
void to_json(nlohmann::json& out, const DeviceRow& r);
void to_json(nlohmann::json& out, const DeviceList& r);
void to_json(nlohmann::json& out, const SourceRow& r);
void to_json(nlohmann::json& out, const Sources& r);
void to_json(nlohmann::json& out, const VersionRow& r);
void to_json(nlohmann::json& out, const Versions& r);
void to_json(nlohmann::json& out, const RestoreOptions& r);
void to_json(nlohmann::json& out, const SnapshotRow& r);
void to_json(nlohmann::json& out, const HistoryGroup& r);
void to_json(nlohmann::json& out, const History& r);
void to_json(nlohmann::json& out, const RestoreStarted& r);
void to_json(nlohmann::json& out, const CloudJoined& r);
// The sync status record; also the payload of the "sync_status" event.
nlohmann::json status_json(const SyncStatus& r);

}  // namespace quorvel_mac_core::account
