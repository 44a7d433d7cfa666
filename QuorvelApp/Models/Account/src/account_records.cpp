/*
 * Turns the engine's JSON replies into typed account records, with the state and its entry also
 * able to write themselves back to JSON. Each reader first takes the value as an object under its
 * own type name, then pulls the fields by key; composite records hand nested objects and lists to
 * the readers of the inner types. Page and tone stay plain strings here, so an unfamiliar name is
 * not rejected at this stage. The two comparison helpers at the end work field by field.
 */
#include "quorvel_app/account/account_records.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app::account {

namespace jr = quorvel_app::json_rules;

AccountEntry AccountEntry::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "AccountEntry");
  // The braces fill members by position, so these reads must follow the declaration order of the
  // struct; the three values share a type, and a swap would compile silently.
  return {jr::requireString(o, "text"), jr::requireString(o, "tone"), jr::requireString(o, "email")};
}

nlohmann::json AccountEntry::toJson() const { return {{"email", email}, {"text", text}, {"tone", tone}}; }

// Assigns by member name rather than position, so fields can be reordered here without harm.
AccountState AccountState::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "AccountState");
  AccountState s;
  s.available = jr::requireBool(o, "available");
  s.page = jr::requireString(o, "page");
  s.chooseRestore = jr::requireBool(o, "choose_restore");
  s.loggedIn = jr::requireBool(o, "logged_in");
  s.email = jr::requireString(o, "email");
  s.unlocked = jr::requireBool(o, "unlocked");
  s.hasKeyEnvelope = jr::requireBool(o, "has_key_envelope");
  s.syncEnabled = jr::requireBool(o, "sync_enabled");
  s.bound = jr::requireBool(o, "bound");
  // The entry is itself an object, so its own reader runs on the nested value.
  s.entry = AccountEntry::fromJson(jr::requireObject(o, "entry"));
  s.localCommands = jr::requireInt(o, "local_commands");
  s.defaultDeviceName = jr::requireString(o, "default_device_name");
  return s;
}

// Writes the same twelve keys that fromJson reads, so a state written here can be read back; a
// field added to one side belongs in the other too.
nlohmann::json AccountState::toJson() const {
  return {{"available", available},
          {"page", page},
          {"choose_restore", chooseRestore},
          {"logged_in", loggedIn},
          {"email", email},
          {"unlocked", unlocked},
          {"has_key_envelope", hasKeyEnvelope},
          {"sync_enabled", syncEnabled},
          {"bound", bound},
          {"entry", entry.toJson()},
          {"local_commands", localCommands},
          {"default_device_name", defaultDeviceName}};
}

AccountOverview AccountOverview::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "AccountOverview");
  // Positional again: email, then the nested sync status, then the command count.
  return {jr::requireString(o, "email"), SyncStatus::fromJson(jr::requireObject(o, "status")),
          jr::requireInt(o, "command_count")};
}

DeviceRow DeviceRow::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "DeviceRow");
  DeviceRow r;
  r.deviceId = jr::requireString(o, "device_id");
  // The one field of a device row read as optional; the rest go through the require helpers.
  r.spaceId = jr::optionalString(o, "space_id");
  r.name = jr::requireString(o, "name");
  r.platform = jr::requireString(o, "platform");
  r.platformText = jr::requireString(o, "platform_text");
  r.current = jr::requireBool(o, "current");
  r.removed = jr::requireBool(o, "removed");
  r.lastSyncText = jr::requireString(o, "last_sync_text");
  r.createdText = jr::requireString(o, "created_text");
  r.recordCount = jr::requireInt(o, "record_count");
  r.removeTitle = jr::requireString(o, "remove_title");
  r.removeMessage = jr::requireString(o, "remove_message");
  return r;
}

DeviceList DeviceList::fromJson(const nlohmann::json& value) {
  // The outer object holds a single list, and each element of "devices" is read by
  // DeviceRow::fromJson.
  return {jr::requireList<DeviceRow>(jr::object(value, "DeviceList"), "devices")};
}

SourceRow SourceRow::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "SourceRow");
  SourceRow r;
  // This index, not the row's place in the list, is what later calls for versions, options and the
  // restore itself pass as the source.
  r.index = jr::requireInt(o, "index");
  r.deviceId = jr::requireString(o, "device_id");
  r.name = jr::requireString(o, "name");
  r.platform = jr::requireString(o, "platform");
  r.platformText = jr::requireString(o, "platform_text");
  r.samePlatform = jr::requireBool(o, "same_platform");
  r.current = jr::requireBool(o, "current");
  r.lastSyncText = jr::requireString(o, "last_sync_text");
  r.recordCount = jr::requireInt(o, "record_count");
  r.note = jr::requireString(o, "note");
  return r;
}

RestoreSources RestoreSources::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "RestoreSources");
  return {jr::requireBool(o, "enabled"), jr::requireList<SourceRow>(o, "sources")};
}

VersionRow VersionRow::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "VersionRow");
  // The record count is optional for a version, unlike in a history snapshot, where it is
  // required.
  return {jr::requireInt(o, "index"), jr::requireString(o, "label"), jr::optionalInt(o, "record_count")};
}

RestoreVersions RestoreVersions::fromJson(const nlohmann::json& value) {
  return {jr::requireList<VersionRow>(jr::object(value, "RestoreVersions"), "versions")};
}

HistorySnapshot HistorySnapshot::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "HistorySnapshot");
  // The version index and day text together let the restore code recognise this snapshot again in
  // a newer version list.
  return {jr::requireInt(o, "version_index"), jr::requireString(o, "day_text"), jr::requireInt(o, "record_count")};
}

HistoryGroup HistoryGroup::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "HistoryGroup");
  // Carries no device id, so a group is matched to a restore source by index, name and platform
  // text.
  return {jr::requireInt(o, "source_index"), jr::requireString(o, "name"), jr::requireString(o, "platform_text"),
          jr::requireBool(o, "current"), jr::requireList<HistorySnapshot>(o, "snapshots")};
}

AccountHistory AccountHistory::fromJson(const nlohmann::json& value) {
  return {jr::requireList<HistoryGroup>(jr::object(value, "AccountHistory"), "groups")};
}

CloudJoin CloudJoin::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "CloudJoin");
  // The account state is required whether or not the join succeeded; only the error text may be
  // absent.
  return {jr::requireBool(o, "joined"), AccountState::fromJson(jr::requireObject(o, "state")),
          jr::optionalString(o, "join_error")};
}

RecoveryKey RecoveryKey::fromJson(const nlohmann::json& value) {
  const auto& o = jr::object(value, "RecoveryKey");
  RecoveryKey k;
  // The key is moved into a SecretString at once, so the record does not hold it as an ordinary
  // string.
  k.recoveryKey = SecretString(jr::requireString(o, "recovery_key"));
  k.groups = jr::requireIntList(o, "groups");
  k.groupsLabel = jr::requireString(o, "groups_label");
  return k;
}

// Equality covers the strength text, its tone and the problem, so a change in any one counts as a
// different result.
bool samePasswordCheck(const PasswordCheck& a, const PasswordCheck& b) {
  return a.strengthText == b.strengthText && a.strengthTone == b.strengthTone && a.problem == b.problem;
}

// Compares all the flags that the restore options use here, including defaults whose matching
// permission is off.
bool sameRestoreOptions(const RestoreOptions& a, const RestoreOptions& b) {
  return a.askDevice == b.askDevice && a.takeoverAllowed == b.takeoverAllowed &&
         a.takeoverDefault == b.takeoverDefault && a.replaceAllowed == b.replaceAllowed &&
         a.replaceDefault == b.replaceDefault;
}

}  // namespace quorvel_app::account
