/*
 * Binds operation names and parameter keys to C++ signatures: a caller passes an Engine and typed
 * arguments and gets back an EngineResult holding either the decoded record or an EngineError. The
 * functions keep no state of their own, so whatever persists between two calls lies behind the
 * Engine. The account calls at the end are templates whose bodies spell out the operation name and
 * the JSON keys and hand both to Engine::call. Their record type appears only in the return type,
 * so it cannot be deduced and must be written at the call, as in
 * accountState<AccountState>(engine).
 */
#pragma once
// One typed member per engine operation with fixed parameters and result: the operation name, the parameter
// record, the result record and the call kind (decoded result, or "ok" only). Operations built from untyped
// dictionaries ("commands.list", "commands.get", "commands.save", "commands.draft_for_item", "review.*",
// "data.export") go through Engine::callRaw instead.
//
// The account records (AccountState, AccountOverview, DeviceList, AccountHistory, RestoreSources,
// RestoreVersions) belong to the account screens; their calls take the record type as a template argument.

#include <string>
#include <vector>

#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_info.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/sync_status.hpp"

namespace quorvel_app::calls {

// ---- app shell, launcher, settings ----
EngineResult<EngineInfo> engineInfo(const Engine& engine);
EngineResult<Settings> settingsGet(const Engine& engine);
// Takes the full Settings record, not a list of changes: start from the value settingsGet returned
// and alter fields in it. A default-constructed record would also carry maxResults 8, sounds true
// and empty scan roots in place of the user's choices.
EngineResult<Settings> settingsSet(const Engine& engine, const Settings& settings);  // answers the stored value
EngineResult<CatalogStatus> catalogStatus(const Engine& engine);
// The outcome is the return value, so the calling thread waits for it. MenuBarModel takes a
// WorkQueue for its rescan and a MainQueue to bring the result back to the main thread.
EngineResult<RescanResult> catalogRescan(const Engine& engine);
EngineResult<RescanSummary> catalogRescanSummary(const Engine& engine);
EngineResult<Diagnosis> catalogDiagnose(const Engine& engine, const DiagnoseParams& params);
EngineResult<SystemItems> systemItems(const Engine& engine);
EngineResult<HiddenItems> itemsHidden(const Engine& engine);
// A void result carries no value on success; a failure shows only in the returned EngineError, so
// a caller that drops the result cannot tell the two apart.
EngineResult<void> itemsUnhide(const Engine& engine, const std::string& key);
EngineResult<HabitsCleared> habitsClear(const Engine& engine);
EngineResult<LaunchResult> launch(const Engine& engine, const LaunchParams& params);
EngineResult<CopyText> itemCopyText(const Engine& engine, const std::string& key);
EngineResult<void> reveal(const Engine& engine, const std::string& key);
EngineResult<void> itemOpenInTerminal(const Engine& engine, const std::string& key);
EngineResult<void> itemsHide(const Engine& engine, const std::string& key);
EngineResult<void> logWrite(const Engine& engine, const LogParams& params);
// The modifiers are a Carbon bit mask, not a key code: ⌥Space is {49, 0x800}, and ⌃⌥Space is {49,
// 0x1800}, from 0x1000 | 0x800.
EngineResult<Conflicts> hotkeyConflicts(const Engine& engine, const HotkeySpec& hotkey);
EngineResult<ConflictOwners> hotkeyConflictOwners(const Engine& engine, const HotkeySpec& hotkey);
EngineResult<AlfredDetect> alfredDetect(const Engine& engine);
EngineResult<AlfredFound> alfredFound(const Engine& engine);
EngineResult<AlfredImport> alfredImportHabits(const Engine& engine);
EngineResult<AnyDecodable> alfredImportHabitsQuietly(const Engine& engine);  // onboarding: result not read
EngineResult<UpdateCheckResult> updateCheck(const Engine& engine, const UpdateCheckParams& params);
EngineResult<RecoveryPreview> recoveryPreview(const Engine& engine);
EngineResult<RecoveryResult> recoveryApply(const Engine& engine, const std::string& path);
EngineResult<Categories> commandsCategories(const Engine& engine);
EngineResult<BatchResult> commandsDeleteMany(const Engine& engine, const BatchItems& items);
EngineResult<BatchResult> commandsSetEnabled(const Engine& engine, const BatchEnabled& params);
EngineResult<BatchResult> commandsSetCategory(const Engine& engine, const BatchCategory& params);

// ---- sync and account ----
EngineResult<SyncStatus> syncStatus(const Engine& engine);
EngineResult<SyncStarted> syncNow(const Engine& engine);
EngineResult<void> syncResumed(const Engine& engine);
EngineResult<CodeSent> accountLoginSendCode(const Engine& engine, const std::string& email);
EngineResult<PasswordCheck> accountPasswordCheck(const Engine& engine, const std::string& password,
                                                 const std::string& again);
EngineResult<RecoveryKeyInfo> accountSetupCreateKeys(const Engine& engine, const std::string& password);
EngineResult<RecoveryConfirmed> accountRecoveryConfirm(const Engine& engine, const std::vector<std::string>& typed);
EngineResult<void> accountRecoverySaveFile(const Engine& engine, const std::string& path);
EngineResult<void> accountRecoveryDiscard(const Engine& engine);
// Both arguments are plain strings, so the compiler accepts them in either order; keep the
// device's id first and its new name second.
EngineResult<void> accountDevicesRename(const Engine& engine, const std::string& deviceId, const std::string& name);
EngineResult<void> accountDevicesDeleteData(const Engine& engine, const std::string& spaceId);
EngineResult<RestoreOptions> accountRestoreOptions(const Engine& engine, std::int64_t source);
EngineResult<RestoreStarted> accountRestoreStart(const Engine& engine, const RestoreParams& params);
EngineResult<RecoveryKeyInfo> accountSecurityNewRecovery(const Engine& engine);
EngineResult<void> accountSecurityChangePassword(const Engine& engine, const std::string& password,
                                                 const std::string& again);
EngineResult<void> accountSecurityVerifyPassword(const Engine& engine, const std::string& password);
EngineResult<void> accountSecurityVerifyRecoveryKey(const Engine& engine, const std::string& recoveryKey);

// Members answering an AccountState.
template <class AccountState>
EngineResult<AccountState> accountState(const Engine& e) {
  // AccountState is a template parameter here, not a known class, which spares this header an
  // include of the account screens. The type supplied needs the static fromJson that the
  // json_rules decoders call.
  return e.call<AccountState>("account.state");
}
template <class AccountState>
EngineResult<AccountState> accountLogout(const Engine& e) {
  // The reply is itself decoded as an account state, so the caller can take its new state from it
  // without a second "account.state" call.
  return e.call<AccountState>("account.logout");
}
template <class AccountState>
EngineResult<AccountState> accountEnableSync(const Engine& e) {
  return e.call<AccountState>("account.enable_sync");
}
template <class AccountState>
EngineResult<AccountState> accountDisableSync(const Engine& e) {
  return e.call<AccountState>("account.disable_sync");
}
template <class AccountState>
EngineResult<AccountState> accountLoginVerify(const Engine& e, const std::string& email, const std::string& code) {
  // Values are matched by key, so "code" standing before "email" here does not have to follow the
  // parameter order.
  return e.call<AccountState>("account.login.verify", {{"code", code}, {"email", email}});
}
template <class AccountState>
EngineResult<AccountState> accountLoginPassword(const Engine& e, const std::string& email,
                                                const std::string& password) {
  return e.call<AccountState>("account.login.password", {{"email", email}, {"password", password}});
}
template <class AccountState>
EngineResult<AccountState> accountSetupFinish(const Engine& e, const std::string& deviceName) {
  return e.call<AccountState>("account.setup.finish", {{"device_name", deviceName}});
}
template <class AccountState>
EngineResult<AccountState> accountStartFresh(const Engine& e, const std::string& deviceName) {
  return e.call<AccountState>("account.start_fresh", {{"device_name", deviceName}});
}
template <class AccountState>
EngineResult<AccountState> accountUnlockWithPassword(const Engine& e, const std::string& password) {
  // Shares the operation "account.unlock" with accountUnlockWithRecoveryKey; the key that is
  // present, "password" or "recovery_key", is the only difference between the two requests.
  return e.call<AccountState>("account.unlock", {{"password", password}});
}
template <class AccountState>
EngineResult<AccountState> accountUnlockWithRecoveryKey(const Engine& e, const std::string& recoveryKey) {
  return e.call<AccountState>("account.unlock", {{"recovery_key", recoveryKey}});
}
template <class AccountState>
EngineResult<AccountState> accountDevicesRemove(const Engine& e, const std::string& deviceId) {
  // Answers the account state, unlike accountDevicesRename and accountDevicesDeleteData, which
  // report only success or an error.
  return e.call<AccountState>("account.devices.remove", {{"device_id", deviceId}});
}
template <class AccountState>
EngineResult<AccountState> accountDelete(const Engine& e, const std::string& confirmEmail) {
  // The address goes out exactly as given; no comparison with the signed-in account happens in
  // this function.
  return e.call<AccountState>("account.delete", {{"confirm_email", confirmEmail}});
}

// Members answering the other account records.
template <class AccountOverview>
EngineResult<AccountOverview> accountOverview(const Engine& e) {
  return e.call<AccountOverview>("account.overview");
}
template <class DeviceList>
EngineResult<DeviceList> accountDevicesList(const Engine& e, bool oldestFirst) {
  // The flag is sent in both cases, so false reaches the engine as an explicit value and not as a
  // left-out key.
  return e.call<DeviceList>("account.devices.list", {{"oldest_first", oldestFirst}});
}
template <class AccountHistory>
EngineResult<AccountHistory> accountHistoryList(const Engine& e) {
  return e.call<AccountHistory>("account.history.list");
}
template <class RestoreSources>
EngineResult<RestoreSources> accountRestoreSources(const Engine& e) {
  return e.call<RestoreSources>("account.restore.sources");
}
template <class RestoreVersions>
EngineResult<RestoreVersions> accountRestoreVersions(const Engine& e, std::int64_t source) {
  // The source travels as a JSON number, not as text: source 3 is sent as {"source": 3}.
  // accountRestoreOptions takes its source as the same 64-bit type.
  return e.call<RestoreVersions>("account.restore.versions", {{"source", source}});
}

}  // namespace quorvel_app::calls
