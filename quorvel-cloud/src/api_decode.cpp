// Answers are read by member name; a failure anywhere makes the whole answer unreadable (the caller then reports
// the one protocol error), so each reader just says whether it succeeded.
#include <limits>

#include "quorvel_cloud/api.hpp"
#include "quorvel_cloud/base64.hpp"
#include "quorvel_core/strict_json.hpp"

namespace quorvel_cloud::api {

namespace {

using json = nlohmann::json;

// The pointer refers into the parsed tree and is valid only while that tree lives unchanged. A
// null pointer means the member is absent, which differs from a member whose value is JSON null.
const json* member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Nothing is converted: a number or null under this name is a failure, and `out` then keeps its
// old value.
bool read_string(const json& object, const char* name, std::string& out) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

// Absent and null both mean none.
bool read_optional_string(const json& object, const char* name, std::optional<std::string>& out) {
  const json* value = member(object, name);
  if (value == nullptr || value->is_null()) {
    out.reset();
    return true;
  }
  // Only absence and null count as none; a value of another type, such as a number, still fails
  // the answer.
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool read_bool(const json& object, const char* name, bool& out) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

// Negative numbers, fractions and values past 64 bits are not unsigned integers in the parsed tree.
bool read_u64(const json& object, const char* name, std::uint64_t& out) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_number_unsigned()) return false;
  out = value->get<std::uint64_t>();
  return true;
}

// Reads at full width first so that a large value is refused and not cut: 4294967296 fails, where
// a bare cast would give 0.
bool read_u32(const json& object, const char* name, std::uint32_t& out) {
  std::uint64_t wide = 0;
  if (!read_u64(object, name, wide) || wide > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(wide);
  return true;
}

bool read_b64(const json& object, const char* name, Bytes& out) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_string()) return false;
  // Borrows the string inside the tree, so a large base64 text is not copied before decoding. Text
  // that does not decode fails like a wrong type.
  auto bytes = decode_base64(value->get_ref<const std::string&>());
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}

// Must be present; null means no bytes.
bool read_b64_nullable(const json& object, const char* name, std::optional<Bytes>& out) {
  const json* value = member(object, name);
  // Stricter than read_optional_string: a missing member is a malformed answer here, so it cannot
  // be mistaken for a record that explicitly has no bytes.
  if (value == nullptr) return false;
  if (value->is_null()) {
    out.reset();
    return true;
  }
  Bytes bytes;
  if (!read_b64(object, name, bytes)) return false;
  out = std::move(bytes);
  return true;
}

// These declarations must precede the two templates below. The readers sit in an unnamed
// namespace, which argument-dependent lookup does not search, so an overload first seen after the
// templates would not be found when they are instantiated. A new type used as a nested object or
// array element needs a line here; a type read only at the top level does not.
bool read(const json& j, ErrorBody& out);
bool read(const json& j, Me& out);
bool read(const json& j, Kdf& out);
bool read(const json& j, Device& out);
bool read(const json& j, Space& out);
bool read(const json& j, Record& out);
bool read(const json& j, AppliedChange& out);
bool read(const json& j, ConflictChange& out);
bool read(const json& j, TrashRecord& out);
bool read(const json& j, SnapshotMeta& out);
bool read(const json& j, SnapshotRecord& out);

// The nested value's own reader checks that it is an object, so a member that is null fails just
// as an absent one does.
template <class T>
bool read_object(const json& object, const char* name, T& out) {
  const json* value = member(object, name);
  return value != nullptr && read(*value, out);
}

// An empty array succeeds, but an absent or null one fails. One bad element fails the whole array
// and leaves the earlier elements in `out`, which is harmless because decode() then drops the
// entire result.
template <class T>
bool read_array(const json& object, const char* name, std::vector<T>& out) {
  const json* value = member(object, name);
  if (value == nullptr || !value->is_array()) return false;
  out.clear();
  out.reserve(value->size());
  for (const json& element : *value) {
    // A fresh item for each element, since the previous one has been moved from.
    T item;
    if (!read(element, item)) return false;
    out.push_back(std::move(item));
  }
  return true;
}

// Code and message are required. Details may be absent, which is stored as JSON null, and
// otherwise are kept as a tree of whatever type was sent.
bool read(const json& j, ErrorBody& out) {
  if (!j.is_object() || !read_string(j, "code", out.code) || !read_string(j, "message", out.message)) return false;
  const json* details = member(j, "details");
  out.details = details == nullptr ? json(nullptr) : *details;
  return true;
}

bool read(const json& j, ErrorEnvelope& out) { return j.is_object() && read_object(j, "error", out.error); }

// As in the readers below, the && chain stops at the first member that fails, leaving later fields
// at their initial values. Members not asked for are ignored, so an answer may carry additional
// ones.
bool read(const json& j, Me& out) {
  return j.is_object() && read_string(j, "id", out.id) && read_string(j, "email", out.email) &&
         read_bool(j, "hasPassword", out.has_password) && read_bool(j, "hasKeyEnvelope", out.has_key_envelope) &&
         read_optional_string(j, "sessionDeviceId", out.session_device_id) &&
         read_u64(j, "storageUsedBytes", out.storage_used_bytes);
}

bool read(const json& j, LoginResponse& out) {
  return j.is_object() && read_string(j, "token", out.token) && read_bool(j, "isNewAccount", out.is_new_account) &&
         read_object(j, "me", out.me);
}

// Checks types and widths only. The algorithm name and the cost numbers come through as sent, so a
// tiny memory size or an unknown algorithm still reads successfully and has to be judged before a
// key is derived.
bool read(const json& j, Kdf& out) {
  return j.is_object() && read_string(j, "alg", out.alg) && read_u32(j, "memoryKiB", out.memory_kib) &&
         read_u32(j, "iterations", out.iterations) && read_u32(j, "parallelism", out.parallelism) &&
         read_b64(j, "salt", out.salt);
}

// The two wrapped keys are only turned from base64 into bytes; whether they can be opened is not
// known at this point.
bool read(const json& j, KeyEnvelope& out) {
  return j.is_object() && read_u64(j, "version", out.version) && read_object(j, "kdf", out.kdf) &&
         read_b64(j, "passwordWrapped", out.password_wrapped) && read_b64(j, "recoveryWrapped", out.recovery_wrapped) &&
         read_string(j, "updatedAt", out.updated_at);
}

// The last sync and removal times may be absent or null. Times are kept as the text received and
// are not checked for format.
bool read(const json& j, Device& out) {
  return j.is_object() && read_string(j, "id", out.id) && read_string(j, "platform", out.platform) &&
         read_b64(j, "nameCiphertext", out.name_ciphertext) && read_string(j, "createdAt", out.created_at) &&
         read_optional_string(j, "lastSyncAt", out.last_sync_at) &&
         read_optional_string(j, "removedAt", out.removed_at) && read_bool(j, "current", out.current);
}

bool read(const json& j, DeviceList& out) { return j.is_object() && read_array(j, "devices", out.devices); }

// The device id is the one member that may be missing, so code using a space must handle having
// none.
bool read(const json& j, Space& out) {
  return j.is_object() && read_string(j, "id", out.id) && read_string(j, "kind", out.kind) &&
         read_optional_string(j, "deviceId", out.device_id) && read_u64(j, "seq", out.seq) &&
         read_u64(j, "recordCount", out.record_count) && read_u64(j, "bytes", out.bytes) &&
         read_string(j, "updatedAt", out.updated_at);
}

bool read(const json& j, SpaceList& out) { return j.is_object() && read_array(j, "spaces", out.spaces); }

bool read(const json& j, RegisterDeviceResponse& out) {
  return j.is_object() && read_object(j, "device", out.device) && read_object(j, "space", out.space) &&
         read_object(j, "me", out.me);
}

// The ciphertext member must be present but may be null, and the deleted flag is read
// independently; the two are not compared here.
bool read(const json& j, Record& out) {
  return j.is_object() && read_string(j, "recordId", out.record_id) && read_u64(j, "rev", out.rev) &&
         read_u64(j, "seq", out.seq) && read_b64_nullable(j, "ciphertext", out.ciphertext) &&
         read_bool(j, "deleted", out.deleted) && read_string(j, "updatedAt", out.updated_at);
}

// One unreadable record rejects the whole page, including nextSince, so a caller never gets a new
// position together with an incomplete list of records.
bool read(const json& j, PullResponse& out) {
  return j.is_object() && read_array(j, "records", out.records) && read_u64(j, "nextSince", out.next_since) &&
         read_bool(j, "hasMore", out.has_more) && read_u64(j, "spaceSeq", out.space_seq);
}

bool read(const json& j, AppliedChange& out) {
  return j.is_object() && read_string(j, "recordId", out.record_id) && read_u64(j, "rev", out.rev) &&
         read_u64(j, "seq", out.seq);
}

// Carries the revision currently held along with its bytes or null, but unlike an applied change
// no sequence number.
bool read(const json& j, ConflictChange& out) {
  return j.is_object() && read_string(j, "recordId", out.record_id) && read_u64(j, "currentRev", out.current_rev) &&
         read_b64_nullable(j, "ciphertext", out.ciphertext) && read_bool(j, "deleted", out.deleted);
}

// Both arrays must be there even when nothing was applied or nothing conflicted; an empty array is
// the way to say so.
bool read(const json& j, PushResponse& out) {
  return j.is_object() && read_array(j, "applied", out.applied) && read_array(j, "conflicts", out.conflicts) &&
         read_u64(j, "spaceSeq", out.space_seq);
}

// Unlike in Record, the ciphertext must be a string here: null fails the entry and with it the
// whole list.
bool read(const json& j, TrashRecord& out) {
  return j.is_object() && read_string(j, "recordId", out.record_id) && read_u64(j, "rev", out.rev) &&
         read_b64(j, "ciphertext", out.ciphertext) && read_string(j, "deletedAt", out.deleted_at);
}

bool read(const json& j, TrashList& out) { return j.is_object() && read_array(j, "records", out.records); }

bool read(const json& j, SnapshotMeta& out) {
  return j.is_object() && read_string(j, "id", out.id) && read_string(j, "day", out.day) &&
         read_u64(j, "seq", out.seq) && read_u64(j, "recordCount", out.record_count) &&
         read_u64(j, "bytes", out.bytes) && read_string(j, "createdAt", out.created_at);
}

bool read(const json& j, SnapshotList& out) { return j.is_object() && read_array(j, "snapshots", out.snapshots); }

// Bytes are required here too, and there is neither a deleted flag nor a sequence number to read.
bool read(const json& j, SnapshotRecord& out) {
  return j.is_object() && read_string(j, "recordId", out.record_id) && read_u64(j, "rev", out.rev) &&
         read_b64(j, "ciphertext", out.ciphertext);
}

bool read(const json& j, SnapshotDetail& out) {
  return j.is_object() && read_object(j, "snapshot", out.snapshot) && read_array(j, "records", out.records);
}

}  // namespace

// Turns a body into a complete T or into nothing: parse the text, then let the overload of read()
// for T pick out the members. The reason for a failure is not passed on.
template <class T>
std::optional<T> decode(std::string_view body) {
  // The JSON reader would skip a byte-order mark; only white space may stand around the value.
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // The depth limit bounds how far a body may nest before any reader walks the tree.
  auto parsed = quorvel_core::parse_json_strict(body, max_json_depth);
  if (!parsed) return std::nullopt;
  // Filled locally, so a half-read value is never visible to the caller.
  T out;
  if (!read(*parsed, out)) return std::nullopt;
  return out;
}

// The template's body is visible only in this source file, so callers elsewhere link against the
// instantiations listed here. A new answer type needs its read() overload above and a line in this
// list; without the line the build fails at link time.
template std::optional<ErrorEnvelope> decode<ErrorEnvelope>(std::string_view);
template std::optional<LoginResponse> decode<LoginResponse>(std::string_view);
template std::optional<Me> decode<Me>(std::string_view);
template std::optional<KeyEnvelope> decode<KeyEnvelope>(std::string_view);
template std::optional<Device> decode<Device>(std::string_view);
template std::optional<DeviceList> decode<DeviceList>(std::string_view);
template std::optional<SpaceList> decode<SpaceList>(std::string_view);
template std::optional<RegisterDeviceResponse> decode<RegisterDeviceResponse>(std::string_view);
template std::optional<PullResponse> decode<PullResponse>(std::string_view);
template std::optional<PushResponse> decode<PushResponse>(std::string_view);
template std::optional<TrashList> decode<TrashList>(std::string_view);
template std::optional<SnapshotList> decode<SnapshotList>(std::string_view);
template std::optional<SnapshotDetail> decode<SnapshotDetail>(std::string_view);

}  // namespace quorvel_cloud::api
