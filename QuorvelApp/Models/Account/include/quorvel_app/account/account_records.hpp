/*
 * Plain value records that carry replies from the engine to the account model. Decoding starts at
 * the outer record's fromJson and goes down through nested ones: AccountHistory holds
 * HistoryGroup, which holds HistorySnapshot, and CloudJoin carries a whole AccountState.
 * AccountEntry and AccountState can also be written back with toJson. Equality is defaulted, so a
 * new field joins the comparison by itself, and Observed uses that comparison to drop a write that
 * changes nothing.
 */
#pragma once
// The records of the account and sync operations as the account window reads them. Required keys must be present
// with the right JSON type; optional ones may be absent or null; unknown keys are ignored. Every record compares
// field by field, so an unchanged reply redraws nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/account/secret_string.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/sync_status.hpp"

namespace quorvel_app::account {

using quorvel_app::CodeSent;
using quorvel_app::PasswordCheck;
using quorvel_app::RecoveryConfirmed;
using quorvel_app::RestoreOptions;
using quorvel_app::RestoreParams;
using quorvel_app::RestoreStarted;
using quorvel_app::SyncStarted;
using quorvel_app::SyncStatus;

struct AccountEntry {
  std::string text;
  std::string tone;
  std::string email;
  static AccountEntry fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;
  friend bool operator==(const AccountEntry&, const AccountEntry&) = default;
};

struct AccountState {
  bool available = false;
  // Kept as the raw page name. AccountModel::apply maps it to an AccountPage and falls back to the
  // login page when the name is unknown.
  std::string page;
  // Matters together with bound: on the unlock page, showsOverview answers true only when both are
  // set.
  bool chooseRestore = false;
  // When false, apply wipes the secrets and the cloud data before it chooses a page.
  bool loggedIn = false;
  std::string email;
  bool unlocked = false;
  bool hasKeyEnvelope = false;
  bool syncEnabled = false;
  bool bound = false;
  AccountEntry entry;
  std::int64_t localCommands = 0;
  // Fills the device name field only while that field is empty, so a name already typed survives
  // later states.
  std::string defaultDeviceName;
  static AccountState fromJson(const nlohmann::json& value);
  nlohmann::json toJson() const;
  friend bool operator==(const AccountState&, const AccountState&) = default;
};

struct AccountOverview {
  std::string email;
  // loadOverview also copies this into the model's own status, so both show the same reply.
  SyncStatus status;
  std::int64_t commandCount = 0;
  static AccountOverview fromJson(const nlohmann::json& value);
  friend bool operator==(const AccountOverview&, const AccountOverview&) = default;
};

struct DeviceRow {
  std::string deviceId;
  // Empty when the device has no space to delete; confirmDeleteDeviceData then does nothing.
  // Deleting cloud data goes by this id, while renaming and removing go by deviceId.
  std::optional<std::string> spaceId;
  std::string name;
  std::string platform;
  std::string platformText;
  bool current = false;
  bool removed = false;
  std::string lastSyncText;
  std::string createdText;
  std::int64_t recordCount = 0;
  // The title and message of the removal question come with the row; the question about deleting
  // cloud data is put together in the model.
  std::string removeTitle;
  std::string removeMessage;
  // Returns a reference into the row, so it must not be kept after the row is gone.
  const std::string& id() const { return deviceId; }
  static DeviceRow fromJson(const nlohmann::json& value);
  friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};

struct DeviceList {
  // Order counts in the comparison: the same rows sorted the other way are a different list, so
  // switching the sort is seen as a change.
  std::vector<DeviceRow> devices;
  static DeviceList fromJson(const nlohmann::json& value);
  friend bool operator==(const DeviceList&, const DeviceList&) = default;
};

struct SourceRow {
  std::int64_t index = 0;
  std::string deviceId;
  std::string name;
  std::string platform;
  std::string platformText;
  bool samePlatform = false;
  bool current = false;
  std::string lastSyncText;
  std::int64_t recordCount = 0;
  std::string note;
  // Rows are told apart by index, not by deviceId.
  std::int64_t id() const { return index; }
  static SourceRow fromJson(const nlohmann::json& value);
  friend bool operator==(const SourceRow&, const SourceRow&) = default;
};

struct RestoreSources {
  bool enabled = false;
  std::vector<SourceRow> sources;
  static RestoreSources fromJson(const nlohmann::json& value);
  friend bool operator==(const RestoreSources&, const RestoreSources&) = default;
};

struct VersionRow {
  std::int64_t index = 0;
  std::string label;
  // Empty means no count was given, which is not the same as 0: a row without a count and a row
  // with 0 compare unequal.
  std::optional<std::int64_t> recordCount;
  std::int64_t id() const { return index; }
  static VersionRow fromJson(const nlohmann::json& value);
  friend bool operator==(const VersionRow&, const VersionRow&) = default;
};

struct RestoreVersions {
  std::vector<VersionRow> versions;
  static RestoreVersions fromJson(const nlohmann::json& value);
  friend bool operator==(const RestoreVersions&, const RestoreVersions&) = default;
};

struct HistorySnapshot {
  std::int64_t versionIndex = 0;
  std::string dayText;
  std::int64_t recordCount = 0;
  std::int64_t id() const { return versionIndex; }
  static HistorySnapshot fromJson(const nlohmann::json& value);
  friend bool operator==(const HistorySnapshot&, const HistorySnapshot&) = default;
};

struct HistoryGroup {
  std::int64_t sourceIndex = 0;
  std::string name;
  std::string platformText;
  bool current = false;
  std::vector<HistorySnapshot> snapshots;
  std::int64_t id() const { return sourceIndex; }
  static HistoryGroup fromJson(const nlohmann::json& value);
  friend bool operator==(const HistoryGroup&, const HistoryGroup&) = default;
};

struct AccountHistory {
  std::vector<HistoryGroup> groups;
  static AccountHistory fromJson(const nlohmann::json& value);
  friend bool operator==(const AccountHistory&, const AccountHistory&) = default;
};

// The outcome of joining sync after a cloud restore (the "cloud" member of a review's apply reply).
struct CloudJoin {
  bool joined = false;
  AccountState state;
  // Kept apart from joined so that a reason can be given in words; empty when there is none.
  std::optional<std::string> joinError;
  static CloudJoin fromJson(const nlohmann::json& value);
  friend bool operator==(const CloudJoin&, const CloudJoin&) = default;
};

// A recovery key as shown and confirmed; the key itself lives in a wiping string.
struct RecoveryKey {
  // Copying the record copies the key too, and each copy zeroes its own bytes when it is
  // destroyed.
  SecretString recoveryKey;
  std::vector<std::int64_t> groups;
  std::string groupsLabel;
  static RecoveryKey fromJson(const nlohmann::json& value);
  friend bool operator==(const RecoveryKey&, const RecoveryKey&) = default;
};

// Records of the wrapper that have no equality of their own.
bool samePasswordCheck(const PasswordCheck& a, const PasswordCheck& b);
// A plain function, so it needs a small functor around it to serve as the Equal type of an
// Observed value.
bool sameRestoreOptions(const RestoreOptions& a, const RestoreOptions& b);

}  // namespace quorvel_app::account
