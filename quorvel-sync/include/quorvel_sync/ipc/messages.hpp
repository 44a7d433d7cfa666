#pragma once
// The argument and result messages of the helper's operations. Every message is written as a JSON object with
// its keys in ascending byte order (nlohmann::json keeps them so) and read by exact key name, unknown keys
// skipped; `read` gives nothing when the value does not decode, and nothing partial is ever used.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel_sync/ipc/frame.hpp"

namespace quorvel_sync::ipc {

#define QUORVEL_IPC_MESSAGE(Type)                         \
  nlohmann::json write() const;                           \
  static std::optional<Type> read(const nlohmann::json&); \
  friend bool operator==(const Type&, const Type&) = default

struct HelloArgs {
  std::uint32_t protocol = 0;
  QUORVEL_IPC_MESSAGE(HelloArgs);
};

struct HelloResult {
  std::uint32_t protocol = 0;
  std::string version;
  QUORVEL_IPC_MESSAGE(HelloResult);
};

// ---- session and account

struct AuthStartArgs {
  std::string email;
  QUORVEL_IPC_MESSAGE(AuthStartArgs);
};

struct AuthVerifyArgs {
  std::string email;
  std::string code;
  QUORVEL_IPC_MESSAGE(AuthVerifyArgs);
};

struct AuthPasswordArgs {
  std::string email;
  std::string password;
  QUORVEL_IPC_MESSAGE(AuthPasswordArgs);
};

struct AuthResult {
  std::string email;
  QUORVEL_IPC_MESSAGE(AuthResult);
};

struct AccountDeleteArgs {
  std::string confirm_email;
  QUORVEL_IPC_MESSAGE(AccountDeleteArgs);
};

struct StatusResult {
  bool logged_in = false;
  std::optional<std::string> email;
  bool unlocked = false;
  std::optional<std::string> device_id;
  bool has_key_envelope = false;
  QUORVEL_IPC_MESSAGE(StatusResult);
};

struct MeResult {
  std::string id;
  std::string email;
  std::uint64_t storage_used_bytes = 0;
  bool has_password = false;
  bool has_key_envelope = false;
  std::optional<std::string> session_device_id;
  QUORVEL_IPC_MESSAGE(MeResult);
};

// ---- keys

struct KeysInitArgs {
  std::string password;
  QUORVEL_IPC_MESSAGE(KeysInitArgs);
};

struct KeysInitResult {
  std::string recovery_key;
  // "keys.init" only: the envelope is already stored in the cloud but keeping the key on this computer failed.
  // The recovery key is answered all the same (it is the only copy) and the failure is reported beside it.
  std::optional<ErrorBody> save_error;
  QUORVEL_IPC_MESSAGE(KeysInitResult);
};

// Also the arguments of "keys.verify_secret". The writer leaves out the secret it does not have.
struct KeysUnlockArgs {
  std::optional<std::string> password;
  std::optional<std::string> recovery_key;
  QUORVEL_IPC_MESSAGE(KeysUnlockArgs);
};
using KeysVerifySecretArgs = KeysUnlockArgs;

struct KeysChangePasswordArgs {
  std::string new_password;
  QUORVEL_IPC_MESSAGE(KeysChangePasswordArgs);
};

// ---- devices and spaces

struct DeviceRegisterArgs {
  std::string name;
  std::string install_id;
  QUORVEL_IPC_MESSAGE(DeviceRegisterArgs);
};

struct DeviceAttachArgs {
  std::string device_id;
  std::string install_id;
  bool takeover = false;  // a reader that finds it missing takes false
  QUORVEL_IPC_MESSAGE(DeviceAttachArgs);
};

struct DeviceRegisterResult {
  std::string device_id;
  std::string space_id;
  QUORVEL_IPC_MESSAGE(DeviceRegisterResult);
};

struct DeviceRenameArgs {
  std::string device_id;
  std::string name;
  QUORVEL_IPC_MESSAGE(DeviceRenameArgs);
};

struct DeviceRemoveArgs {
  std::string device_id;
  QUORVEL_IPC_MESSAGE(DeviceRemoveArgs);
};

struct SpaceDeleteArgs {
  std::string space_id;
  QUORVEL_IPC_MESSAGE(SpaceDeleteArgs);
};

struct DeviceInfo {
  std::string id;
  std::string name;
  std::string platform;
  std::string created_at;
  std::optional<std::string> last_sync_at;
  std::optional<std::string> removed_at;
  bool current = false;
  std::optional<std::string> space_id;
  std::uint64_t record_count = 0;
  QUORVEL_IPC_MESSAGE(DeviceInfo);
};

struct DeviceListResult {
  std::vector<DeviceInfo> devices;
  QUORVEL_IPC_MESSAGE(DeviceListResult);
};

// ---- records, snapshots, trash

struct RecordsPullArgs {
  std::string space_id;
  std::uint64_t since = 0;
  std::uint32_t limit = 0;
  QUORVEL_IPC_MESSAGE(RecordsPullArgs);
};

struct PulledRecord {
  std::string record_id;
  std::int64_t rev = 0;
  bool deleted = false;
  std::optional<std::string> body;
  QUORVEL_IPC_MESSAGE(PulledRecord);
};

struct RecordsPullResult {
  std::vector<PulledRecord> records;
  std::uint64_t next_since = 0;
  bool has_more = false;
  QUORVEL_IPC_MESSAGE(RecordsPullResult);
};

struct PushChange {
  std::string record_id;
  std::int64_t base_rev = 0;
  bool deleted = false;
  std::optional<std::string> body;
  QUORVEL_IPC_MESSAGE(PushChange);
};

struct RecordsPushArgs {
  std::string space_id;
  std::vector<PushChange> changes;
  QUORVEL_IPC_MESSAGE(RecordsPushArgs);
};

struct PushOutcome {
  std::string record_id;
  bool ok = false;
  std::int64_t rev = 0;
  bool conflict = false;
  std::optional<std::int64_t> current_rev;
  QUORVEL_IPC_MESSAGE(PushOutcome);
};

struct RecordsPushResult {
  std::vector<PushOutcome> results;
  QUORVEL_IPC_MESSAGE(RecordsPushResult);
};

struct SnapshotsListArgs {
  std::string space_id;
  QUORVEL_IPC_MESSAGE(SnapshotsListArgs);
};

struct SnapshotInfo {
  std::string id;
  std::string day;
  std::uint64_t record_count = 0;
  QUORVEL_IPC_MESSAGE(SnapshotInfo);
};

struct SnapshotsListResult {
  std::vector<SnapshotInfo> snapshots;
  QUORVEL_IPC_MESSAGE(SnapshotsListResult);
};

struct SnapshotsGetArgs {
  std::string space_id;
  std::string snapshot_id;
  QUORVEL_IPC_MESSAGE(SnapshotsGetArgs);
};

// Not the cloud service's record type of the same name: this one carries the decrypted body.
struct SnapshotRecord {
  std::string record_id;
  std::int64_t rev = 0;
  std::string body;
  QUORVEL_IPC_MESSAGE(SnapshotRecord);
};

struct SnapshotsGetResult {
  std::vector<SnapshotRecord> records;
  QUORVEL_IPC_MESSAGE(SnapshotsGetResult);
};

struct TrashListArgs {
  std::string space_id;
  QUORVEL_IPC_MESSAGE(TrashListArgs);
};

struct TrashRecord {
  std::string record_id;
  std::int64_t rev = 0;
  std::string deleted_at;
  std::optional<std::string> body;
  QUORVEL_IPC_MESSAGE(TrashRecord);
};

struct TrashListResult {
  std::vector<TrashRecord> records;
  QUORVEL_IPC_MESSAGE(TrashListResult);
};

// ---- update check

struct UpdateCheckArgs {
  std::string current_version;
  std::string channel;
  std::optional<std::string> base_url;  // left out of the written object when absent
  QUORVEL_IPC_MESSAGE(UpdateCheckArgs);
};

struct UpdateMirrorInfo {
  std::string id;
  std::string region;
  std::string base_url;
  std::uint32_t priority = 0;
  QUORVEL_IPC_MESSAGE(UpdateMirrorInfo);
};

struct UpdateCheckResult {
  std::string status;  // "available" or "up_to_date"
  std::string current_version;
  std::string latest_version;
  std::string channel;
  std::string notes_summary;
  std::string notes_url;
  std::string download_page;
  std::string install_cmd;
  std::optional<std::string> scoop_cmd;
  std::vector<UpdateMirrorInfo> mirrors;  // a reader that finds it missing takes an empty list
  QUORVEL_IPC_MESSAGE(UpdateCheckResult);
};

#undef QUORVEL_IPC_MESSAGE

// The result of operations without answer fields.
nlohmann::json empty_result();

}  // namespace quorvel_sync::ipc
