/*
 * Turns the account records into nlohmann JSON objects, one object per record. The library finds
 * the to_json overloads by argument-dependent lookup, so a record that holds other records, such
 * as a list of rows, has them converted without further code here. SyncStatus goes through the
 * named function status_json, which the Overview conversion calls by hand. The conversions share
 * no state, so they can run in any order.
 */
#include "account/account_records.hpp"

namespace quorvel_mac_core::account {

using nlohmann::json;

namespace {

// Both branches are spelled as json because the conditional operator needs one common type. An
// empty optional becomes null, so the key stays in the object and a reader can tell "no value"
// from a missing key.
template <class T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

}  // namespace

json status_json(const SyncStatus& r) {
  return {
      {"enabled", r.enabled},      {"running", r.running}, {"ok", r.ok},     {"paused", r.paused},
      {"error", or_null(r.error)}, {"text", r.text},       {"tone", r.tone}, {"last_sync_ms", or_null(r.last_sync_ms)}};
}

void to_json(json& out, const Entry& r) { out = {{"text", r.text}, {"tone", r.tone}, {"email", r.email}}; }

void to_json(json& out, const AccountState& r) {
  out = {{"available", r.available},
         {"page", r.page},
         {"choose_restore", r.choose_restore},
         {"logged_in", r.logged_in},
         {"email", r.email},
         {"unlocked", r.unlocked},
         {"has_key_envelope", r.has_key_envelope},
         {"sync_enabled", r.sync_enabled},
         {"bound", r.bound},
         {"entry", r.entry},
         {"local_commands", r.local_commands},
         {"default_device_name", r.default_device_name}};
}

// The outer braces make the object and the inner ones its pair. With a single pair both are
// needed: one set of braces would give a two-element array of key and value.
void to_json(json& out, const CodeSent& r) { out = {{"resend_seconds", r.resend_seconds}}; }

void to_json(json& out, const PasswordCheck& r) {
  out = {{"strength_text", r.strength_text}, {"strength_tone", r.strength_tone}, {"problem", or_null(r.problem)}};
}

void to_json(json& out, const RecoveryKeyInfo& r) {
  out = {{"recovery_key", r.recovery_key}, {"groups", r.groups}, {"groups_label", r.groups_label}};
}

void to_json(json& out, const Confirmed& r) { out = {{"ok", r.ok}}; }

void to_json(json& out, const Overview& r) {
  out = {{"email", r.email}, {"status", status_json(r.status)}, {"command_count", r.command_count}};
}

void to_json(json& out, const DeviceRow& r) {
  out = {{"device_id", r.device_id},       {"space_id", or_null(r.space_id)},    {"name", r.name},
         {"platform", r.platform},         {"platform_text", r.platform_text},   {"current", r.current},
         {"removed", r.removed},           {"last_sync_text", r.last_sync_text}, {"created_text", r.created_text},
         {"record_count", r.record_count}, {"remove_title", r.remove_title},     {"remove_message", r.remove_message}};
}

void to_json(json& out, const DeviceList& r) { out = {{"devices", r.devices}}; }

void to_json(json& out, const SourceRow& r) {
  out = {{"index", r.index},       {"device_id", r.device_id},           {"name", r.name},
         {"platform", r.platform}, {"platform_text", r.platform_text},   {"same_platform", r.same_platform},
         {"current", r.current},   {"last_sync_text", r.last_sync_text}, {"record_count", r.record_count},
         {"note", r.note}};
}

void to_json(json& out, const Sources& r) { out = {{"enabled", r.enabled}, {"sources", r.sources}}; }

// A version may have no known record count, which goes out as null and not as 0.
void to_json(json& out, const VersionRow& r) {
  out = {{"index", r.index}, {"label", r.label}, {"record_count", or_null(r.record_count)}};
}

void to_json(json& out, const Versions& r) { out = {{"versions", r.versions}}; }

void to_json(json& out, const RestoreOptions& r) {
  out = {{"ask_device", r.ask_device},
         {"takeover_allowed", r.takeover_allowed},
         {"takeover_default", r.takeover_default},
         {"replace_allowed", r.replace_allowed},
         {"replace_default", r.replace_default}};
}

// The count is a plain number here, since history() has already turned an unknown one into 0.
// version_index is the position in the source's full version list, so these indexes can have gaps.
void to_json(json& out, const SnapshotRow& r) {
  out = {{"version_index", r.version_index}, {"day_text", r.day_text}, {"record_count", r.record_count}};
}

void to_json(json& out, const HistoryGroup& r) {
  out = {{"source_index", r.source_index},
         {"name", r.name},
         {"platform_text", r.platform_text},
         {"current", r.current},
         {"snapshots", r.snapshots}};
}

void to_json(json& out, const History& r) { out = {{"groups", r.groups}}; }

void to_json(json& out, const RestoreStarted& r) {
  out = {{"session", r.session}, {"summary", r.summary}, {"undecodable", r.undecodable}};
}

// In a result of finish_restore, join_error is null exactly when joined is true.
void to_json(json& out, const CloudJoined& r) {
  out = {{"joined", r.joined}, {"state", r.state}, {"join_error", or_null(r.join_error)}};
}

}  // namespace quorvel_mac_core::account
