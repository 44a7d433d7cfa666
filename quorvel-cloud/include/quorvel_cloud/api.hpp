#pragma once
// Wire types of the cloud sync service's JSON API. Request bodies are written compact with members in the order
// listed here; answers are read by member name, unknown members ignored, a listed member given twice refused.
// Every sealed blob travels as canonical standard Base64.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_cloud/crypto.hpp"
#include "quorvel_cloud/secret.hpp"

namespace quorvel_cloud::api {

// Cloud answers nest only a few levels; anything deeper is refused before it is built.
inline constexpr std::size_t max_json_depth = 128;

// ---- Requests ----

struct EmailStartRequest {
  std::string email;
};

struct EmailVerifyRequest {
  std::string email;
  std::string code;
};

struct PasswordLoginRequest {
  std::string email;
  std::string password;
};

struct DeleteMeRequest {
  std::string confirm_email;  // confirmEmail
};

// Argon2id parameters as the key envelope carries them.
struct Kdf {
  std::string alg;               // "argon2id" when written
  std::uint32_t memory_kib = 0;  // memoryKiB
  std::uint32_t iterations = 0;
  std::uint32_t parallelism = 0;
  Bytes salt;

  static Kdf from_params(const crypto::KdfParams& params);
  // Refuses another algorithm ("云端密钥使用了不支持的算法，请升级 Quorvel") and, through KdfParams::validate,
  // values outside the bounds (its text unchanged).
  std::expected<crypto::KdfParams, std::string> to_params() const;

  friend bool operator==(const Kdf&, const Kdf&) = default;
};

struct PutKeysRequest {
  std::uint64_t expected_version = 0;  // expectedVersion
  Kdf kdf;
  Bytes password_wrapped;  // passwordWrapped
  Bytes recovery_wrapped;  // recoveryWrapped
};

struct RegisterDeviceRequest {
  std::string platform;
  Bytes name_ciphertext;        // nameCiphertext
  std::string install_id_hash;  // installIdHash
};

struct AttachDeviceRequest {
  std::string install_id_hash;  // installIdHash
  bool takeover = false;        // written as `"takeover":true` only when set; never as false
};

struct RenameDeviceRequest {
  Bytes name_ciphertext;  // nameCiphertext
};

struct RecordChange {
  std::string record_id;            // recordId
  std::uint64_t base_rev = 0;       // baseRev
  std::optional<Bytes> ciphertext;  // null when the change carries no body
  bool deleted = false;
};

struct PushRequest {
  std::vector<RecordChange> changes;
};

// Compact JSON bodies. Each is built in one buffer reserved up front, so no stray copy of a password is left in
// freed memory; the client wipes the body once it is sent.
std::string encode(const EmailStartRequest& request);
std::string encode(const EmailVerifyRequest& request);
std::string encode(const PasswordLoginRequest& request);
std::string encode(const DeleteMeRequest& request);
std::string encode(const PutKeysRequest& request);
std::string encode(const RegisterDeviceRequest& request);
std::string encode(const AttachDeviceRequest& request);
std::string encode(const RenameDeviceRequest& request);
std::string encode(const PushRequest& request);

// ---- Answers ----

struct ErrorBody {
  std::string code;
  std::string message;
  nlohmann::json details;  // null when absent
};

struct ErrorEnvelope {
  ErrorBody error;
};

struct Me {
  std::string id;
  std::string email;
  bool has_password = false;                     // hasPassword
  bool has_key_envelope = false;                 // hasKeyEnvelope
  std::optional<std::string> session_device_id;  // sessionDeviceId
  std::uint64_t storage_used_bytes = 0;          // storageUsedBytes
};

struct LoginResponse {
  std::string token;
  bool is_new_account = false;  // isNewAccount
  Me me;
};

struct KeyEnvelope {
  std::uint64_t version = 0;
  Kdf kdf;
  Bytes password_wrapped;  // passwordWrapped
  Bytes recovery_wrapped;  // recoveryWrapped
  std::string updated_at;  // updatedAt
};

struct Device {
  std::string id;
  std::string platform;
  Bytes name_ciphertext;                    // nameCiphertext
  std::string created_at;                   // createdAt
  std::optional<std::string> last_sync_at;  // lastSyncAt
  std::optional<std::string> removed_at;    // removedAt
  bool current = false;
};

struct DeviceList {
  std::vector<Device> devices;
};

struct Space {
  std::string id;
  std::string kind;
  std::optional<std::string> device_id;  // deviceId
  std::uint64_t seq = 0;
  std::uint64_t record_count = 0;  // recordCount
  std::uint64_t bytes = 0;
  std::string updated_at;  // updatedAt
};

struct SpaceList {
  std::vector<Space> spaces;
};

struct RegisterDeviceResponse {
  Device device;
  Space space;
  Me me;
};

struct Record {
  std::string record_id;  // recordId
  std::uint64_t rev = 0;
  std::uint64_t seq = 0;
  std::optional<Bytes> ciphertext;  // nullable, required
  bool deleted = false;
  std::string updated_at;  // updatedAt
};

struct PullResponse {
  std::vector<Record> records;
  std::uint64_t next_since = 0;  // nextSince
  bool has_more = false;         // hasMore
  std::uint64_t space_seq = 0;   // spaceSeq
};

struct AppliedChange {
  std::string record_id;  // recordId
  std::uint64_t rev = 0;
  std::uint64_t seq = 0;
};

struct ConflictChange {
  std::string record_id;            // recordId
  std::uint64_t current_rev = 0;    // currentRev
  std::optional<Bytes> ciphertext;  // nullable, required
  bool deleted = false;
};

struct PushResponse {
  std::vector<AppliedChange> applied;
  std::vector<ConflictChange> conflicts;
  std::uint64_t space_seq = 0;  // spaceSeq
};

struct TrashRecord {
  std::string record_id;  // recordId
  std::uint64_t rev = 0;
  Bytes ciphertext;
  std::string deleted_at;  // deletedAt
};

struct TrashList {
  std::vector<TrashRecord> records;
};

struct SnapshotMeta {
  std::string id;
  std::string day;
  std::uint64_t seq = 0;
  std::uint64_t record_count = 0;  // recordCount
  std::uint64_t bytes = 0;
  std::string created_at;  // createdAt
};

struct SnapshotList {
  std::vector<SnapshotMeta> snapshots;
};

struct SnapshotRecord {
  std::string record_id;  // recordId
  std::uint64_t rev = 0;
  Bytes ciphertext;
};

struct SnapshotDetail {
  SnapshotMeta snapshot;
  std::vector<SnapshotRecord> records;
};

// Reads one answer body: exactly one JSON value of T's shape with only white space around it. None for anything
// unreadable (syntax, wrong type, missing or repeated member, non-canonical Base64, number out of range, nesting
// deeper than max_json_depth). Instantiated for every answer type above and for ErrorEnvelope.
template <class T>
std::optional<T> decode(std::string_view body);

}  // namespace quorvel_cloud::api
