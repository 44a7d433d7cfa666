/*
 * Binds engine method names to C++ functions, so that callers deal in typed parameters and results
 * instead of raw JSON. Each function is a single stateless call on the Engine it is given: the
 * parameters become a JSON object, and the template argument names the type of the reply.
 * Functions with no value to hand back use callOK and return EngineResult<void>. Some method names
 * appear in two functions, which differ either in the reply type or in the parameters they send.
 */
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::calls {
namespace {

// Gives the functions that act on one item the same parameter shape, so a change to KeyParams
// reaches them together.
nlohmann::json keyParams(const std::string& key) { return KeyParams{key}.toJson(); }

}  // namespace

EngineResult<EngineInfo> engineInfo(const Engine& e) { return e.call<EngineInfo>("engine.info"); }
EngineResult<Settings> settingsGet(const Engine& e) { return e.call<Settings>("settings.get"); }
EngineResult<Settings> settingsSet(const Engine& e, const Settings& settings) {
  // Settings::toJson writes the whole value, not just what changed. To alter one option, start
  // from a complete Settings, such as the one settingsGet returns; otherwise the remaining fields
  // go out with whatever the fresh value holds.
  return e.call<Settings>("settings.set", {{"settings", settings.toJson()}});
}
EngineResult<CatalogStatus> catalogStatus(const Engine& e) { return e.call<CatalogStatus>("catalog.status"); }
EngineResult<RescanResult> catalogRescan(const Engine& e) { return e.call<RescanResult>("catalog.rescan"); }
// Sends the same catalog.rescan request as catalogRescan and differs only in the reply type.
// Calling both to get both views sends two requests.
EngineResult<RescanSummary> catalogRescanSummary(const Engine& e) { return e.call<RescanSummary>("catalog.rescan"); }
EngineResult<Diagnosis> catalogDiagnose(const Engine& e, const DiagnoseParams& params) {
  return e.call<Diagnosis>("catalog.diagnose", params.toJson());
}
EngineResult<SystemItems> systemItems(const Engine& e) { return e.call<SystemItems>("system.items"); }
EngineResult<HiddenItems> itemsHidden(const Engine& e) { return e.call<HiddenItems>("items.hidden"); }
// The counterpart of itemsHide: both take the same item key, and success carries no value.
EngineResult<void> itemsUnhide(const Engine& e, const std::string& key) {
  return e.callOK("items.unhide", keyParams(key));
}
EngineResult<HabitsCleared> habitsClear(const Engine& e) { return e.call<HabitsCleared>("habits.clear"); }
EngineResult<LaunchResult> launch(const Engine& e, const LaunchParams& params) {
  return e.call<LaunchResult>("launch", params.toJson());
}
EngineResult<CopyText> itemCopyText(const Engine& e, const std::string& key) {
  return e.call<CopyText>("item.copy_text", keyParams(key));
}
EngineResult<void> reveal(const Engine& e, const std::string& key) { return e.callOK("reveal", keyParams(key)); }
EngineResult<void> itemOpenInTerminal(const Engine& e, const std::string& key) {
  return e.callOK("item.open_in_terminal", keyParams(key));
}
EngineResult<void> itemsHide(const Engine& e, const std::string& key) { return e.callOK("items.hide", keyParams(key)); }
EngineResult<void> logWrite(const Engine& e, const LogParams& params) { return e.callOK("log.write", params.toJson()); }
EngineResult<Conflicts> hotkeyConflicts(const Engine& e, const HotkeySpec& hotkey) {
  // The hotkey sits under a key of its own: key code 1 with modifiers 2 is sent as
  // {"hotkey":{"key_code":1,"modifiers":2}}.
  return e.call<Conflicts>("hotkey.conflicts", {{"hotkey", hotkey.toJson()}});
}
EngineResult<ConflictOwners> hotkeyConflictOwners(const Engine& e, const HotkeySpec& hotkey) {
  // Must send the same parameters as hotkeyConflicts, since it calls the same method and only
  // reads the reply as ConflictOwners.
  return e.call<ConflictOwners>("hotkey.conflicts", {{"hotkey", hotkey.toJson()}});
}
EngineResult<AlfredDetect> alfredDetect(const Engine& e) { return e.call<AlfredDetect>("alfred.detect"); }
// Shares alfred.detect with alfredDetect; a caller picks between them by the reply type it wants.
EngineResult<AlfredFound> alfredFound(const Engine& e) { return e.call<AlfredFound>("alfred.detect"); }
EngineResult<AlfredImport> alfredImportHabits(const Engine& e) { return e.call<AlfredImport>("alfred.import_habits"); }
EngineResult<AnyDecodable> alfredImportHabitsQuietly(const Engine& e) {
  // The request is the same alfred.import_habits call that alfredImportHabits makes, not a trial
  // run. Only the reply type differs, for callers that do not need the AlfredImport details.
  return e.call<AnyDecodable>("alfred.import_habits");
}
EngineResult<UpdateCheckResult> updateCheck(const Engine& e, const UpdateCheckParams& params) {
  return e.call<UpdateCheckResult>("update.check", params.toJson());
}
EngineResult<RecoveryPreview> recoveryPreview(const Engine& e) { return e.call<RecoveryPreview>("recovery.preview"); }
EngineResult<RecoveryResult> recoveryApply(const Engine& e, const std::string& path) {
  // The path is passed on as given, with no check here that it exists or came from
  // recoveryPreview.
  return e.call<RecoveryResult>("recovery.apply", {{"path", path}});
}
EngineResult<Categories> commandsCategories(const Engine& e) { return e.call<Categories>("commands.categories"); }
EngineResult<BatchResult> commandsDeleteMany(const Engine& e, const BatchItems& items) {
  // The three batch functions take ready-made parameter types that build their own JSON, and share
  // BatchResult, so their outcomes can be handled by the same code.
  return e.call<BatchResult>("commands.delete_many", items.toJson());
}
EngineResult<BatchResult> commandsSetEnabled(const Engine& e, const BatchEnabled& params) {
  return e.call<BatchResult>("commands.set_enabled", params.toJson());
}
EngineResult<BatchResult> commandsSetCategory(const Engine& e, const BatchCategory& params) {
  return e.call<BatchResult>("commands.set_category", params.toJson());
}

EngineResult<SyncStatus> syncStatus(const Engine& e) { return e.call<SyncStatus>("sync.status"); }
// Returns a SyncStarted, not a SyncStatus; the state of the sync is read separately through
// syncStatus.
EngineResult<SyncStarted> syncNow(const Engine& e) { return e.call<SyncStarted>("sync.now"); }
EngineResult<void> syncResumed(const Engine& e) { return e.callOK("sync.resumed"); }
EngineResult<CodeSent> accountLoginSendCode(const Engine& e, const std::string& email) {
  return e.call<CodeSent>("account.login.send_code", {{"email", email}});
}
EngineResult<PasswordCheck> accountPasswordCheck(const Engine& e, const std::string& password,
                                                 const std::string& again) {
  // The two entries are not compared here; both go to the engine and its PasswordCheck is the
  // answer. The order of the pairs does not matter, because nlohmann's default object sorts its
  // keys.
  return e.call<PasswordCheck>("account.password.check", {{"again", again}, {"password", password}});
}
EngineResult<RecoveryKeyInfo> accountSetupCreateKeys(const Engine& e, const std::string& password) {
  return e.call<RecoveryKeyInfo>("account.setup.create_keys", {{"password", password}});
}
EngineResult<RecoveryConfirmed> accountRecoveryConfirm(const Engine& e, const std::vector<std::string>& typed) {
  // The strings become a JSON array in the order of the vector, and an empty vector is sent as an
  // empty array.
  return e.call<RecoveryConfirmed>("account.recovery.confirm", {{"typed", typed}});
}
EngineResult<void> accountRecoverySaveFile(const Engine& e, const std::string& path) {
  return e.callOK("account.recovery.save_file", {{"path", path}});
}
EngineResult<void> accountRecoveryDiscard(const Engine& e) { return e.callOK("account.recovery.discard"); }
EngineResult<void> accountDevicesRename(const Engine& e, const std::string& deviceId, const std::string& name) {
  // Both arguments are plain strings, so a call with the id and the name swapped still compiles;
  // the id comes first.
  return e.callOK("account.devices.rename", {{"device_id", deviceId}, {"name", name}});
}
EngineResult<void> accountDevicesDeleteData(const Engine& e, const std::string& spaceId) {
  // Takes a space id, not the device id that accountDevicesRename uses, although both methods
  // belong to account.devices.
  return e.callOK("account.devices.delete_data", {{"space_id", spaceId}});
}
EngineResult<RestoreOptions> accountRestoreOptions(const Engine& e, std::int64_t source) {
  // The source is sent as a JSON number, not as text.
  return e.call<RestoreOptions>("account.restore.options", {{"source", source}});
}
EngineResult<RestoreStarted> accountRestoreStart(const Engine& e, const RestoreParams& params) {
  return e.call<RestoreStarted>("account.restore.start", params.toJson());
}
EngineResult<RecoveryKeyInfo> accountSecurityNewRecovery(const Engine& e) {
  // Replies with the same type as accountSetupCreateKeys, so the code that presents a recovery key
  // can serve both.
  return e.call<RecoveryKeyInfo>("account.security.new_recovery");
}
EngineResult<void> accountSecurityChangePassword(const Engine& e, const std::string& password,
                                                 const std::string& again) {
  // Sends the same pair as accountPasswordCheck, but on success returns no details.
  return e.callOK("account.security.change_password", {{"again", again}, {"password", password}});
}
EngineResult<void> accountSecurityVerifyPassword(const Engine& e, const std::string& password) {
  // Shares account.security.verify_secret with accountSecurityVerifyRecoveryKey. The key present
  // in the object says which kind of secret is meant, so each of the two functions sends only its
  // own.
  return e.callOK("account.security.verify_secret", {{"password", password}});
}
EngineResult<void> accountSecurityVerifyRecoveryKey(const Engine& e, const std::string& recoveryKey) {
  return e.callOK("account.security.verify_secret", {{"recovery_key", recoveryKey}});
}

}  // namespace quorvel_app::calls
