/*
 * Turns the IPC argument and result types into JSON and back, one write and read pair per type. A
 * write builds an object with fixed keys; the matching read takes the same keys through a
 * FieldReader and ends in finish, which gives nullopt instead of a half-filled message when the
 * reader is not done. Absent optional values become null or are left out, and vectors go through
 * list. The functions share no state, but key spelling, number width and read order must stay in
 * step within a pair.
 */
#include "quorvel_sync/ipc/messages.hpp"

#include "ipc/field_reader.hpp"

namespace quorvel_sync::ipc {

using json = nlohmann::json;
using detail::FieldReader;

namespace {

// Keeps the key in the output when the value is absent, as null and not as a missing key. Both
// arms are spelled as json because the conditional operator needs one common type. The parentheses
// in json(*value) matter: with braces the library can build a one-element array instead.
template <class T>
json nullable(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// Starts from json::array() so that an empty vector comes out as []; a default json would stay
// null if nothing were pushed. Order is kept, and the item type must offer write().
template <class T>
json list(const std::vector<T>& items) {
  json out = json::array();
  for (const auto& item : items) out.push_back(item.write());
  return out;
}

// done() is asked once, so this has to run after the last read; a field read later would go
// unchecked. Callers pass std::move(m), which makes T the plain message type. An lvalue would
// deduce T as a reference, which std::optional does not take in C++23.
template <class T>
std::optional<T> finish(const FieldReader& reader, T&& message) {
  if (!reader.done()) return std::nullopt;
  return std::forward<T>(message);
}

}  // namespace

// A default-constructed json is null, so the object is asked for by name to get {}.
json empty_result() { return json::object(); }

// Fields are read in declared order, so the array form of a message lines up with them.

json HelloArgs::write() const { return json{{"protocol", protocol}}; }
// The shape the other readers repeat: a reader over v, a default message filled field by field,
// one verdict at the end. No read is checked on its own line. For {"protocol":1} the message
// leaves with protocol 1.
std::optional<HelloArgs> HelloArgs::read(const json& v) {
  FieldReader r(v);
  HelloArgs m;
  m.protocol = r.u32("protocol");
  return finish(r, std::move(m));
}

// The order of pairs has no effect on the output, because nlohmann::json keeps object keys sorted.
// It is the readers that depend on order.
json HelloResult::write() const { return json{{"protocol", protocol}, {"version", version}}; }
std::optional<HelloResult> HelloResult::read(const json& v) {
  FieldReader r(v);
  HelloResult m;
  m.protocol = r.u32("protocol");
  m.version = r.text("version");
  return finish(r, std::move(m));
}

json AuthStartArgs::write() const { return json{{"email", email}}; }
std::optional<AuthStartArgs> AuthStartArgs::read(const json& v) {
  FieldReader r(v);
  AuthStartArgs m;
  m.email = r.text("email");
  return finish(r, std::move(m));
}

json AuthVerifyArgs::write() const { return json{{"email", email}, {"code", code}}; }
std::optional<AuthVerifyArgs> AuthVerifyArgs::read(const json& v) {
  FieldReader r(v);
  AuthVerifyArgs m;
  // Both fields are text, so with the array form swapping these two reads would raise no type
  // error; the code would land in email and the email in code.
  m.email = r.text("email");
  m.code = r.text("code");
  return finish(r, std::move(m));
}

json AuthPasswordArgs::write() const { return json{{"email", email}, {"password", password}}; }
std::optional<AuthPasswordArgs> AuthPasswordArgs::read(const json& v) {
  FieldReader r(v);
  AuthPasswordArgs m;
  m.email = r.text("email");
  m.password = r.text("password");
  return finish(r, std::move(m));
}

json AuthResult::write() const { return json{{"email", email}}; }
std::optional<AuthResult> AuthResult::read(const json& v) {
  FieldReader r(v);
  AuthResult m;
  m.email = r.text("email");
  return finish(r, std::move(m));
}

json AccountDeleteArgs::write() const { return json{{"confirmEmail", confirm_email}}; }
std::optional<AccountDeleteArgs> AccountDeleteArgs::read(const json& v) {
  FieldReader r(v);
  AccountDeleteArgs m;
  m.confirm_email = r.text("confirmEmail");
  return finish(r, std::move(m));
}

json StatusResult::write() const {
  return json{{"loggedIn", logged_in},
              {"email", nullable(email)},
              {"unlocked", unlocked},
              {"deviceId", nullable(device_id)},
              {"hasKeyEnvelope", has_key_envelope}};
}
std::optional<StatusResult> StatusResult::read(const json& v) {
  FieldReader r(v);
  StatusResult m;
  m.logged_in = r.boolean("loggedIn");
  m.email = r.optional_text("email");
  m.unlocked = r.boolean("unlocked");
  m.device_id = r.optional_text("deviceId");
  m.has_key_envelope = r.boolean("hasKeyEnvelope");
  return finish(r, std::move(m));
}

json MeResult::write() const {
  return json{{"id", id},
              {"email", email},
              {"storageUsedBytes", storage_used_bytes},
              {"hasPassword", has_password},
              {"hasKeyEnvelope", has_key_envelope},
              {"sessionDeviceId", nullable(session_device_id)}};
}
std::optional<MeResult> MeResult::read(const json& v) {
  FieldReader r(v);
  MeResult m;
  m.id = r.text("id");
  m.email = r.text("email");
  m.storage_used_bytes = r.u64("storageUsedBytes");
  m.has_password = r.boolean("hasPassword");
  m.has_key_envelope = r.boolean("hasKeyEnvelope");
  m.session_device_id = r.optional_text("sessionDeviceId");
  return finish(r, std::move(m));
}

json KeysInitArgs::write() const { return json{{"password", password}}; }
std::optional<KeysInitArgs> KeysInitArgs::read(const json& v) {
  FieldReader r(v);
  KeysInitArgs m;
  m.password = r.text("password");
  return finish(r, std::move(m));
}

// The error is a nested message, so it is serialised through its own write(). nullable would need
// a direct conversion from ErrorBody to json instead.
json KeysInitResult::write() const {
  return json{{"recoveryKey", recovery_key}, {"saveError", save_error ? save_error->write() : json(nullptr)}};
}
std::optional<KeysInitResult> KeysInitResult::read(const json& v) {
  FieldReader r(v);
  KeysInitResult m;
  m.recovery_key = r.text("recoveryKey");
  if (auto error = r.any("saveError")) {
    m.save_error = ErrorBody::read(*error);
    // A saveError that is there but cannot be read refuses the whole message. Going on would leave
    // save_error empty, which is how a result without a save error looks.
    if (!m.save_error) return std::nullopt;
  }
  return finish(r, std::move(m));
}

// Absent values are left out here, not sent as null through nullable. Starting from json::object()
// matters when neither is set: the result is then {} and not null. With only recovery_key set, the
// output has the single key recoveryKey.
json KeysUnlockArgs::write() const {
  json out = json::object();
  if (password) out["password"] = *password;
  if (recovery_key) out["recoveryKey"] = *recovery_key;
  return out;
}
// Both reads are optional, so nothing here demands that exactly one is present. Choosing between
// them, or refusing an empty request, falls to the caller.
std::optional<KeysUnlockArgs> KeysUnlockArgs::read(const json& v) {
  FieldReader r(v);
  KeysUnlockArgs m;
  m.password = r.optional_text("password");
  m.recovery_key = r.optional_text("recoveryKey");
  return finish(r, std::move(m));
}

json KeysChangePasswordArgs::write() const { return json{{"newPassword", new_password}}; }
std::optional<KeysChangePasswordArgs> KeysChangePasswordArgs::read(const json& v) {
  FieldReader r(v);
  KeysChangePasswordArgs m;
  m.new_password = r.text("newPassword");
  return finish(r, std::move(m));
}

json DeviceRegisterArgs::write() const { return json{{"name", name}, {"installId", install_id}}; }
std::optional<DeviceRegisterArgs> DeviceRegisterArgs::read(const json& v) {
  FieldReader r(v);
  DeviceRegisterArgs m;
  m.name = r.text("name");
  m.install_id = r.text("installId");
  return finish(r, std::move(m));
}

json DeviceAttachArgs::write() const {
  return json{{"deviceId", device_id}, {"installId", install_id}, {"takeover", takeover}};
}
std::optional<DeviceAttachArgs> DeviceAttachArgs::read(const json& v) {
  FieldReader r(v);
  DeviceAttachArgs m;
  m.device_id = r.text("deviceId");
  m.install_id = r.text("installId");
  // write sends takeover every time, but read falls back to false, so a request without the key
  // asks for a plain attach and taking over needs an explicit true.
  m.takeover = r.boolean_or("takeover", false);
  return finish(r, std::move(m));
}

json DeviceRegisterResult::write() const { return json{{"deviceId", device_id}, {"spaceId", space_id}}; }
std::optional<DeviceRegisterResult> DeviceRegisterResult::read(const json& v) {
  FieldReader r(v);
  DeviceRegisterResult m;
  m.device_id = r.text("deviceId");
  m.space_id = r.text("spaceId");
  return finish(r, std::move(m));
}

json DeviceRenameArgs::write() const { return json{{"deviceId", device_id}, {"name", name}}; }
std::optional<DeviceRenameArgs> DeviceRenameArgs::read(const json& v) {
  FieldReader r(v);
  DeviceRenameArgs m;
  m.device_id = r.text("deviceId");
  m.name = r.text("name");
  return finish(r, std::move(m));
}

json DeviceRemoveArgs::write() const { return json{{"deviceId", device_id}}; }
std::optional<DeviceRemoveArgs> DeviceRemoveArgs::read(const json& v) {
  FieldReader r(v);
  DeviceRemoveArgs m;
  m.device_id = r.text("deviceId");
  return finish(r, std::move(m));
}

json SpaceDeleteArgs::write() const { return json{{"spaceId", space_id}}; }
std::optional<SpaceDeleteArgs> SpaceDeleteArgs::read(const json& v) {
  FieldReader r(v);
  SpaceDeleteArgs m;
  m.space_id = r.text("spaceId");
  return finish(r, std::move(m));
}

json DeviceInfo::write() const {
  return json{{"id", id},
              {"name", name},
              {"platform", platform},
              {"createdAt", created_at},
              {"lastSyncAt", nullable(last_sync_at)},
              {"removedAt", nullable(removed_at)},
              {"current", current},
              {"spaceId", nullable(space_id)},
              {"recordCount", record_count}};
}
// The times are passed on as text and not parsed, so a badly formed time is not caught at this
// layer. lastSyncAt, removedAt and spaceId may be null; createdAt is read as required.
std::optional<DeviceInfo> DeviceInfo::read(const json& v) {
  FieldReader r(v);
  DeviceInfo m;
  m.id = r.text("id");
  m.name = r.text("name");
  m.platform = r.text("platform");
  m.created_at = r.text("createdAt");
  m.last_sync_at = r.optional_text("lastSyncAt");
  m.removed_at = r.optional_text("removedAt");
  m.current = r.boolean("current");
  m.space_id = r.optional_text("spaceId");
  m.record_count = r.u64("recordCount");
  return finish(r, std::move(m));
}

json DeviceListResult::write() const { return json{{"devices", list(devices)}}; }
std::optional<DeviceListResult> DeviceListResult::read(const json& v) {
  FieldReader r(v);
  DeviceListResult m;
  m.devices = r.list<DeviceInfo>("devices");
  return finish(r, std::move(m));
}

json RecordsPullArgs::write() const { return json{{"spaceId", space_id}, {"since", since}, {"limit", limit}}; }
std::optional<RecordsPullArgs> RecordsPullArgs::read(const json& v) {
  FieldReader r(v);
  RecordsPullArgs m;
  m.space_id = r.text("spaceId");
  // since has the same unsigned 64-bit width as nextSince in RecordsPullResult, so the value from
  // one reply fits the next request without narrowing. limit is 32-bit, and this function sets no
  // bounds of its own on it.
  m.since = r.u64("since");
  m.limit = r.u32("limit");
  return finish(r, std::move(m));
}

json PulledRecord::write() const {
  return json{{"recordId", record_id}, {"rev", rev}, {"deleted", deleted}, {"body", nullable(body)}};
}
// deleted and body are read independently: this function does not tie a null body to a deletion,
// so code using the record has to look at both.
std::optional<PulledRecord> PulledRecord::read(const json& v) {
  FieldReader r(v);
  PulledRecord m;
  m.record_id = r.text("recordId");
  m.rev = r.i64("rev");
  m.deleted = r.boolean("deleted");
  m.body = r.optional_text("body");
  return finish(r, std::move(m));
}

json RecordsPullResult::write() const {
  return json{{"records", list(records)}, {"nextSince", next_since}, {"hasMore", has_more}};
}
std::optional<RecordsPullResult> RecordsPullResult::read(const json& v) {
  FieldReader r(v);
  RecordsPullResult m;
  m.records = r.list<PulledRecord>("records");
  m.next_since = r.u64("nextSince");
  m.has_more = r.boolean("hasMore");
  return finish(r, std::move(m));
}

// The revision goes out as baseRev, not rev, so a change and a pulled record are not
// interchangeable although they share the other three keys. A deletion still writes body, as null
// when there is none.
json PushChange::write() const {
  return json{{"recordId", record_id}, {"baseRev", base_rev}, {"deleted", deleted}, {"body", nullable(body)}};
}
std::optional<PushChange> PushChange::read(const json& v) {
  FieldReader r(v);
  PushChange m;
  m.record_id = r.text("recordId");
  m.base_rev = r.i64("baseRev");
  m.deleted = r.boolean("deleted");
  m.body = r.optional_text("body");
  return finish(r, std::move(m));
}

json RecordsPushArgs::write() const { return json{{"spaceId", space_id}, {"changes", list(changes)}}; }
std::optional<RecordsPushArgs> RecordsPushArgs::read(const json& v) {
  FieldReader r(v);
  RecordsPushArgs m;
  m.space_id = r.text("spaceId");
  m.changes = r.list<PushChange>("changes");
  return finish(r, std::move(m));
}

// rev is a plain number and is written whatever ok says, whereas currentRev can be null. With
// conflict true and current_rev 7 the output holds "currentRev":7; with current_rev unset it holds
// null.
json PushOutcome::write() const {
  return json{
      {"recordId", record_id}, {"ok", ok}, {"rev", rev}, {"conflict", conflict}, {"currentRev", nullable(current_rev)}};
}
std::optional<PushOutcome> PushOutcome::read(const json& v) {
  FieldReader r(v);
  PushOutcome m;
  m.record_id = r.text("recordId");
  m.ok = r.boolean("ok");
  m.rev = r.i64("rev");
  m.conflict = r.boolean("conflict");
  // The optional form keeps "no revision given" apart from revision 0, which a plain i64 could not
  // express.
  m.current_rev = r.optional_i64("currentRev");
  return finish(r, std::move(m));
}

json RecordsPushResult::write() const { return json{{"results", list(results)}}; }
std::optional<RecordsPushResult> RecordsPushResult::read(const json& v) {
  FieldReader r(v);
  RecordsPushResult m;
  m.results = r.list<PushOutcome>("results");
  return finish(r, std::move(m));
}

json SnapshotsListArgs::write() const { return json{{"spaceId", space_id}}; }
std::optional<SnapshotsListArgs> SnapshotsListArgs::read(const json& v) {
  FieldReader r(v);
  SnapshotsListArgs m;
  m.space_id = r.text("spaceId");
  return finish(r, std::move(m));
}

json SnapshotInfo::write() const { return json{{"id", id}, {"day", day}, {"recordCount", record_count}}; }
std::optional<SnapshotInfo> SnapshotInfo::read(const json& v) {
  FieldReader r(v);
  SnapshotInfo m;
  m.id = r.text("id");
  m.day = r.text("day");
  m.record_count = r.u64("recordCount");
  return finish(r, std::move(m));
}

json SnapshotsListResult::write() const { return json{{"snapshots", list(snapshots)}}; }
std::optional<SnapshotsListResult> SnapshotsListResult::read(const json& v) {
  FieldReader r(v);
  SnapshotsListResult m;
  m.snapshots = r.list<SnapshotInfo>("snapshots");
  return finish(r, std::move(m));
}

json SnapshotsGetArgs::write() const { return json{{"spaceId", space_id}, {"snapshotId", snapshot_id}}; }
std::optional<SnapshotsGetArgs> SnapshotsGetArgs::read(const json& v) {
  FieldReader r(v);
  SnapshotsGetArgs m;
  m.space_id = r.text("spaceId");
  m.snapshot_id = r.text("snapshotId");
  return finish(r, std::move(m));
}

json SnapshotRecord::write() const { return json{{"recordId", record_id}, {"rev", rev}, {"body", body}}; }
std::optional<SnapshotRecord> SnapshotRecord::read(const json& v) {
  FieldReader r(v);
  SnapshotRecord m;
  m.record_id = r.text("recordId");
  m.rev = r.i64("rev");
  // A snapshot record needs its body: this is text, not optional_text as in pulled and trashed
  // records, matching a write that has no null case.
  m.body = r.text("body");
  return finish(r, std::move(m));
}

json SnapshotsGetResult::write() const { return json{{"records", list(records)}}; }
std::optional<SnapshotsGetResult> SnapshotsGetResult::read(const json& v) {
  FieldReader r(v);
  SnapshotsGetResult m;
  m.records = r.list<SnapshotRecord>("records");
  return finish(r, std::move(m));
}

json TrashListArgs::write() const { return json{{"spaceId", space_id}}; }
std::optional<TrashListArgs> TrashListArgs::read(const json& v) {
  FieldReader r(v);
  TrashListArgs m;
  m.space_id = r.text("spaceId");
  return finish(r, std::move(m));
}

json TrashRecord::write() const {
  return json{{"recordId", record_id}, {"rev", rev}, {"deletedAt", deleted_at}, {"body", nullable(body)}};
}
std::optional<TrashRecord> TrashRecord::read(const json& v) {
  FieldReader r(v);
  TrashRecord m;
  m.record_id = r.text("recordId");
  m.rev = r.i64("rev");
  m.deleted_at = r.text("deletedAt");
  m.body = r.optional_text("body");
  return finish(r, std::move(m));
}

json TrashListResult::write() const { return json{{"records", list(records)}}; }
std::optional<TrashListResult> TrashListResult::read(const json& v) {
  FieldReader r(v);
  TrashListResult m;
  m.records = r.list<TrashRecord>("records");
  return finish(r, std::move(m));
}

// The two required keys form the object first, and baseUrl is added only when set. A request
// without it therefore has two keys, and the optional read on the other side accounts for that.
json UpdateCheckArgs::write() const {
  json out{{"currentVersion", current_version}, {"channel", channel}};
  if (base_url) out["baseUrl"] = *base_url;
  return out;
}
std::optional<UpdateCheckArgs> UpdateCheckArgs::read(const json& v) {
  FieldReader r(v);
  UpdateCheckArgs m;
  m.current_version = r.text("currentVersion");
  m.channel = r.text("channel");
  m.base_url = r.optional_text("baseUrl");
  return finish(r, std::move(m));
}

json UpdateMirrorInfo::write() const {
  return json{{"id", id}, {"region", region}, {"baseUrl", base_url}, {"priority", priority}};
}
std::optional<UpdateMirrorInfo> UpdateMirrorInfo::read(const json& v) {
  FieldReader r(v);
  UpdateMirrorInfo m;
  m.id = r.text("id");
  m.region = r.text("region");
  m.base_url = r.text("baseUrl");
  m.priority = r.u32("priority");
  return finish(r, std::move(m));
}

json UpdateCheckResult::write() const {
  return json{{"status", status},
              {"currentVersion", current_version},
              {"latestVersion", latest_version},
              {"channel", channel},
              {"notesSummary", notes_summary},
              {"notesUrl", notes_url},
              {"downloadPage", download_page},
              {"installCmd", install_cmd},
              {"scoopCmd", nullable(scoop_cmd)},
              {"mirrors", list(mirrors)}};
}
std::optional<UpdateCheckResult> UpdateCheckResult::read(const json& v) {
  FieldReader r(v);
  UpdateCheckResult m;
  // status and channel are free text at this layer: no list of known words is checked, so whoever
  // compares them must handle values it does not know.
  m.status = r.text("status");
  m.current_version = r.text("currentVersion");
  m.latest_version = r.text("latestVersion");
  m.channel = r.text("channel");
  m.notes_summary = r.text("notesSummary");
  m.notes_url = r.text("notesUrl");
  m.download_page = r.text("downloadPage");
  m.install_cmd = r.text("installCmd");
  m.scoop_cmd = r.optional_text("scoopCmd");
  // A reply that lacks mirrors is taken as one with none, so the rest of it can still be used.
  // write sends the key even then, as []. The other list fields in these messages are read without
  // that allowance.
  m.mirrors = r.list<UpdateMirrorInfo>("mirrors", /*empty_when_missing=*/true);
  return finish(r, std::move(m));
}

}  // namespace quorvel_sync::ipc
