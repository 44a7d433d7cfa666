/*
 * Translates between the engine's JSON and the typed records of its calls: toJson builds a call's
 * parameters and fromJson reads a reply. Key names appear only here, in snake_case, so a renamed
 * engine key is changed in one place. Readers take fields through the shared json_rules helpers,
 * where the choice of a require or an optional helper states whether the engine must send the
 * field. Several readers return a braced list that fills the struct by position, so their order
 * must follow the struct's declaration. No state is kept between calls.
 */
#include "quorvel_app/shell/call_records.hpp"

#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app {
namespace {

using namespace json_rules;

// Each item becomes a two-element array with the id first: items A and B give [[A.id, A.revision],
// [B.id, B.revision]]. Order and duplicates are kept. An empty list gives [] and not null, because
// the result starts out as an array.
nlohmann::json pairs(const std::vector<IdRevision>& items) {
  auto out = nlohmann::json::array();
  for (const auto& item : items) out.push_back(nlohmann::json::array({item.id, item.revision}));
  return out;
}

// An absent value leaves the key out entirely instead of writing null. A present but empty string
// is still written, as "", so the two cases stay distinct for the receiver.
void putOptional(nlohmann::json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

}  // namespace

// nlohmann/json turns a braced list into an object when every element is a pair starting with a
// string, so this yields {"level": ..., "message": ...}. Keep the double braces, also in the
// one-key records such as KeyParams.
nlohmann::json LogParams::toJson() const { return {{"level", level}, {"message", message}}; }
nlohmann::json KeyParams::toJson() const { return {{"key", key}}; }
nlohmann::json LaunchParams::toJson() const { return {{"key", key}, {"query", query}, {"args", args}}; }

// Starting from object() matters when no field is set: the result is then {}, while a
// default-constructed json would be null. With only the channel set, the result holds just
// "channel".
nlohmann::json UpdateCheckParams::toJson() const {
  auto out = nlohmann::json::object();
  putOptional(out, "current_version", currentVersion);
  putOptional(out, "channel", channel);
  putOptional(out, "base_url", baseUrl);
  return out;
}

// Query and path are independent: either, both or neither may be sent, and nothing here enforces a
// choice between them.
nlohmann::json DiagnoseParams::toJson() const {
  auto out = nlohmann::json::object();
  putOptional(out, "query", query);
  putOptional(out, "path", path);
  return out;
}

// The three batch records share the "items" shape from pairs, so each id travels with the revision
// the caller holds for it. The other two add one value that applies to the whole batch, not to
// single items.
nlohmann::json BatchItems::toJson() const { return {{"items", pairs(items)}}; }
nlohmann::json BatchEnabled::toJson() const { return {{"items", pairs(items)}, {"enabled", enabled}}; }
nlohmann::json BatchCategory::toJson() const { return {{"items", pairs(items)}, {"category", category}}; }

// All four keys are written every time. A false takeover or replace is sent as false, not left
// out, so the receiver needs no default for them.
nlohmann::json RestoreParams::toJson() const {
  return {{"source", source}, {"version", version}, {"takeover", takeover}, {"replace", replace}};
}

// The single field is optional, so a launch reply without "internal" gives a record with no value
// in it.
LaunchResult LaunchResult::fromJson(const nlohmann::json& value) {
  return {optionalString(object(value, "launch"), "internal")};
}

CopyText CopyText::fromJson(const nlohmann::json& value) { return {requireString(object(value, "copy"), "text")}; }

Categories Categories::fromJson(const nlohmann::json& value) {
  return {requireStringList(object(value, "categories"), "categories")};
}

Conflicts Conflicts::fromJson(const nlohmann::json& value) {
  Conflicts out;
  for (const auto& entry : requireArray(object(value, "conflicts"), "conflicts")) {
    const auto& obj = object(entry, "conflict");
    out.conflicts.push_back({requireString(obj, "owner"), requireString(obj, "detail")});
  }
  return out;
}

// Reads the same list as Conflicts but looks only at "owner", for callers with no use for the
// detail text. Owners keep the reply's order, and repeats are not merged.
ConflictOwners ConflictOwners::fromJson(const nlohmann::json& value) {
  ConflictOwners out;
  for (const auto& entry : requireArray(object(value, "conflicts"), "conflicts")) {
    out.owners.push_back(requireString(object(entry, "conflict"), "owner"));
  }
  return out;
}

// Only the hot key may be missing. AlfredFound below reads the same kind of reply for its "found"
// flag alone.
AlfredDetect AlfredDetect::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "alfred");
  return {requireBool(obj, "found"), requireInt(obj, "habits"), optionalString(obj, "hotkey")};
}

AlfredFound AlfredFound::fromJson(const nlohmann::json& value) {
  return {requireBool(object(value, "alfred"), "found")};
}

AlfredImport AlfredImport::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "alfred import");
  return {requireInt(obj, "imported"), requireInt(obj, "skipped")};
}

RecoveryCandidate RecoveryCandidate::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "candidate");
  // Path, sha256 and modified are all strings, and commands and size both integers, so swapping
  // two of a kind would still compile and silently mix up the values.
  return {requireString(obj, "path"), requireInt(obj, "commands"), requireInt(obj, "size"),
          requireString(obj, "sha256"), requireString(obj, "modified")};
}

RecoveryPreview RecoveryPreview::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "recovery preview");
  return {requireBool(obj, "needed"), requireList<RecoveryCandidate>(obj, "candidates")};
}

RecoveryResult RecoveryResult::fromJson(const nlohmann::json& value) {
  return {requireInt(object(value, "recovery"), "restored")};
}

UpdateMirror UpdateMirror::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "mirror");
  return {requireString(obj, "id"), requireString(obj, "region"), requireString(obj, "base_url"),
          requireInt(obj, "priority")};
}

// Fields are assigned by name here, so unlike in the braced readers the order of these lines is
// free. Of them, only "scoop_cmd" is read as optional.
UpdateCheckResult UpdateCheckResult::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "update check");
  UpdateCheckResult out;
  out.status = requireString(obj, "status");
  out.currentVersion = requireString(obj, "current_version");
  out.latestVersion = requireString(obj, "latest_version");
  out.channel = requireString(obj, "channel");
  out.notesSummary = requireString(obj, "notes_summary");
  out.notesUrl = requireString(obj, "notes_url");
  out.downloadPage = requireString(obj, "download_page");
  out.installCmd = requireString(obj, "install_cmd");
  out.scoopCmd = optionalString(obj, "scoop_cmd");
  out.mirrors = requireList<UpdateMirror>(obj, "mirrors");
  out.checkedAtMs = requireInt(obj, "checked_at_ms");
  return out;
}

BatchResult BatchResult::fromJson(const nlohmann::json& value) { return {requireInt(object(value, "batch"), "count")}; }

HiddenItems HiddenItems::fromJson(const nlohmann::json& value) {
  HiddenItems out;
  for (const auto& entry : requireArray(object(value, "hidden items"), "items")) {
    const auto& obj = object(entry, "hidden item");
    out.items.push_back({requireString(obj, "key"), requireString(obj, "title")});
  }
  return out;
}

SystemItems SystemItems::fromJson(const nlohmann::json& value) {
  SystemItems out;
  for (const auto& entry : requireArray(object(value, "system items"), "items")) {
    const auto& obj = object(entry, "system item");
    // The flags sit side by side as two bools: dangerous comes first, then enabled.
    out.items.push_back({requireString(obj, "id"), requireString(obj, "title"), requireBool(obj, "dangerous"),
                         requireBool(obj, "enabled")});
  }
  return out;
}

HabitsCleared HabitsCleared::fromJson(const nlohmann::json& value) {
  return {requireInt(object(value, "habits"), "removed")};
}

RescanResult RescanResult::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "rescan");
  // Four integers in a row, filled by position: apps, added, removed, then the milliseconds taken.
  // RescanSummary keeps only the first of them.
  return {requireInt(obj, "apps"), requireInt(obj, "added"), requireInt(obj, "removed"), requireInt(obj, "ms")};
}

RescanSummary RescanSummary::fromJson(const nlohmann::json& value) {
  return {requireInt(object(value, "rescan"), "apps")};
}

// The actions and matches lists are read as required, while the folder may be absent. Each match
// is unpacked in place into key, title and path, in the reply's order.
Diagnosis Diagnosis::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "diagnosis");
  Diagnosis out;
  out.verdict = requireString(obj, "verdict");
  out.detail = requireString(obj, "detail");
  out.actions = requireStringList(obj, "actions");
  for (const auto& entry : requireArray(obj, "matches")) {
    const auto& match = object(entry, "match");
    out.matches.push_back({requireString(match, "key"), requireString(match, "title"), requireString(match, "path")});
  }
  out.folder = optionalString(obj, "folder");
  return out;
}

CodeSent CodeSent::fromJson(const nlohmann::json& value) {
  return {requireInt(object(value, "code sent"), "resend_seconds")};
}

PasswordCheck PasswordCheck::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "password check");
  return {requireString(obj, "strength_text"), requireString(obj, "strength_tone"), optionalString(obj, "problem")};
}

// The key comes with its list of integer groups and a ready label for them; nothing here checks
// that the groups agree with the key's text.
RecoveryKeyInfo RecoveryKeyInfo::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "recovery key");
  return {requireString(obj, "recovery_key"), requireIntList(obj, "groups"), requireString(obj, "groups_label")};
}

RecoveryConfirmed RecoveryConfirmed::fromJson(const nlohmann::json& value) {
  return {requireBool(object(value, "recovery confirmed"), "ok")};
}

SyncStarted SyncStarted::fromJson(const nlohmann::json& value) {
  return {requireBool(object(value, "sync started"), "started")};
}

RestoreOptions RestoreOptions::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "restore options");
  // Five bools filled by position. Each allowed flag comes directly before its default, for
  // takeover and then for replace; the compiler cannot catch a swapped pair.
  return {requireBool(obj, "ask_device"), requireBool(obj, "takeover_allowed"), requireBool(obj, "takeover_default"),
          requireBool(obj, "replace_allowed"), requireBool(obj, "replace_default")};
}

RestoreStarted RestoreStarted::fromJson(const nlohmann::json& value) {
  const auto& obj = object(value, "restore started");
  // The summary string stands between two integers, the session and the undecodable count, so
  // exchanging those two would go unnoticed by the compiler.
  return {requireInt(obj, "session"), requireString(obj, "summary"), requireInt(obj, "undecodable")};
}

}  // namespace quorvel_app
