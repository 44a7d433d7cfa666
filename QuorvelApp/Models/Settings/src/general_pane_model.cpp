/*
 * Backs the general settings pane: login item, hot key conflicts and terminal choice. Values are
 * written through the shared settings store, while the login status is read from the system item
 * and copied back into the store. A subscription to the store refreshes conflicts when the hot key
 * changes from any side.
 */
#include "quorvel_app/settings/general_pane_model.hpp"

#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::settings {

// An empty setting counts as the standard terminal, and any unknown bundle id becomes "other".
std::string_view terminalChoiceKey(std::string_view terminalApp) {
  if (terminalApp.empty() || terminalApp == kTerminalBundleId) return "terminal";
  if (terminalApp == kITermBundleId) return "iterm";
  return "other";
}

void saveBound(SettingsStore& store, const Toast& toast, const std::function<void(Settings&)>& change) {
  store.update(change);
  if (store.saved() && toast) toast(std::string(texts::saved));
}

// The loginStatus_ and watchedHotkey_ initialisers read loginItem_ and settings_, so those two
// members must stay declared ahead of them in the class.
GeneralPaneModel::GeneralPaneModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings,
                                   std::shared_ptr<LoginItem> loginItem, Toast toast)
    : engine_(std::move(engine)),
      settings_(std::move(settings)),
      loginItem_(std::move(loginItem)),
      toast_(std::move(toast)),
      loginStatus_(loginItem_ ? loginItem_->status() : LoginItemStatus::notRegistered),
      watchedHotkey_(settings_->settings().hotkey) {
  // A new hot key (saved here or elsewhere) asks for its conflicts again.
  hotkeyWatch_ = settings_->settingsChanged.connect([this] {
    // settingsChanged fires for every setting, so this comparison avoids an engine call when
    // something else changed.
    if (settings_->settings().hotkey == watchedHotkey_) return;
    watchedHotkey_ = settings_->settings().hotkey;
    refreshConflicts();
  });
}

// The handler captures a raw this; without the disconnect, the store could call into a destroyed
// model.
GeneralPaneModel::~GeneralPaneModel() { settings_->settingsChanged.disconnect(hotkeyWatch_); }

// An item awaiting approval shows as on here, though refreshLoginStatus() stores launchAtLogin as
// false until it is enabled.
bool GeneralPaneModel::loginToggleOn() const {
  return loginStatus_ == LoginItemStatus::enabled || loginStatus_ == LoginItemStatus::requiresApproval;
}

std::string GeneralPaneModel::conflictText() const {
  return conflicts_.empty() ? std::string{}
                            : Copy::hotkeyConflict(conflicts_, KeyNames::hotkeyText(settings_->settings().hotkey));
}

void GeneralPaneModel::appear() {
  refreshLoginStatus();
  refreshConflicts();
}

void GeneralPaneModel::refreshConflicts() {
  std::vector<std::string> owners;
  // A failed call leaves owners empty, so old conflicts disappear rather than linger.
  if (auto answer = calls::hotkeyConflicts(*engine_, settings_->settings().hotkey))
    for (const auto& entry : answer->conflicts) owners.push_back(entry.owner);
  conflicts_ = std::move(owners);
  changed.notify();
}

void GeneralPaneModel::refreshLoginStatus() {
  loginStatus_ = loginItem_ ? loginItem_->status() : LoginItemStatus::notRegistered;
  const bool on = loginStatus_ == LoginItemStatus::enabled;
  // Writing only on a difference avoids an engine save each time the pane appears.
  if (on != settings_->settings().launchAtLogin) settings_->setLaunchAtLogin(on);
  changed.notify();
}

void GeneralPaneModel::setLoginItem(bool on) {
  if (loginItem_) {
    auto result = loginItem_->setEnabled(on);
    loginError_ = result ? std::nullopt : std::optional<std::string>(result.error());
  }
  // Runs after success and failure alike, so the toggle shows the real status instead of the
  // requested one.
  refreshLoginStatus();
}

// "other" returns false and saves nothing, since it carries no bundle id; useTerminalApp() takes
// the id for that case.
bool GeneralPaneModel::chooseTerminal(std::string_view key) {
  if (key == "terminal")
    settings_->setTerminalApp(std::string(kTerminalBundleId));
  else if (key == "iterm")
    settings_->setTerminalApp(std::string(kITermBundleId));
  else
    return false;
  if (settings_->saved() && toast_) toast_(std::string(texts::saved));
  return true;
}

void GeneralPaneModel::useTerminalApp(const std::optional<std::string>& bundleId) {
  if (!bundleId || bundleId->empty()) return;
  settings_->setTerminalApp(*bundleId);
  if (settings_->saved() && toast_) toast_(std::string(texts::saved));
}

}  // namespace quorvel_app::settings
