/*
 * Holds the choices made during first-run setup and applies them together in finish(). The
 * constructor reads hot key conflicts, Alfred's presence and the login status once; the setters
 * then change only local fields and notify per field. finish() settles the login item first,
 * because a failure there must keep setup open, then starts the import and stores completion.
 */
#include "quorvel_app/settings/onboarding_model.hpp"

#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::settings {

OnboardingModel::OnboardingModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings,
                                 std::shared_ptr<LoginItem> loginItem, HotkeySpec hotkey,
                                 std::function<void()> onFinished, Background utility)
    : engine_(std::move(engine)),
      settings_(std::move(settings)),
      loginItem_(std::move(loginItem)),
      hotkey_(hotkey),
      onFinished_(std::move(onFinished)),
      utility_(std::move(utility)) {
  // A failed call leaves the member at its default, so setup still opens. The import is
  // preselected exactly when Alfred was found.
  if (auto owners = calls::hotkeyConflictOwners(*engine_, hotkey_)) conflicts_ = std::move(owners->owners);
  if (auto alfred = calls::alfredFound(*engine_)) alfredFound_ = alfred->found;
  importAlfred_ = alfredFound_;
  launchAtLogin_ = loginItem_ && loginItem_->status() == LoginItemStatus::enabled;
}

std::string OnboardingModel::conflictText() const {
  return conflicts_.empty() ? std::string{} : Copy::hotkeyConflict(conflicts_, KeyNames::hotkeyText(hotkey_));
}

void OnboardingModel::setPage(OnboardingPage page) {
  // Setting the current value again sends no notification; the other setters follow the same rule.
  if (page == page_) return;
  page_ = page;
  changed.notify(OnboardingField::page);
}

void OnboardingModel::markHotkeyTested() {
  if (hotkeyTested_) return;
  hotkeyTested_ = true;
  changed.notify(OnboardingField::hotkeyTested);
}

void OnboardingModel::setLaunchAtLogin(bool on) {
  if (on == launchAtLogin_) return;
  launchAtLogin_ = on;
  changed.notify(OnboardingField::launchAtLogin);
}

void OnboardingModel::setImportAlfred(bool on) {
  if (on == importAlfred_) return;
  importAlfred_ = on;
  changed.notify(OnboardingField::importAlfred);
}

void OnboardingModel::finish() {
  // Stays false when there is no login item, whatever the toggle says.
  bool inForce = false;
  if (loginItem_) {
    const bool enabled = loginItem_->status() == LoginItemStatus::enabled;
    // The system is asked only when the choice differs from the current status.
    if (enabled != launchAtLogin_) {
      if (auto changedItem = loginItem_->setEnabled(launchAtLogin_); !changedItem) {
        AppLog::shared().warn("login item change failed: " + changedItem.error());
        // Said where the choice was made; the switch goes back to what is in force.
        loginError_ = changedItem.error();
        launchAtLogin_ = loginItem_->status() == LoginItemStatus::enabled;
        changed.notify(OnboardingField::launchAtLogin);
        changed.notify(OnboardingField::loginError);
        // Leaving here keeps onboarding unfinished and onFinished_ uncalled, so the user can
        // adjust the choice and call finish() again.
        return;
      }
    }
    // Read again because a successful change need not mean enabled: an item awaiting approval is
    // stored as false.
    inForce = loginItem_->status() == LoginItemStatus::enabled;
  }
  if (importAlfred_ && alfredFound_) {
    // Only the engine is captured, so the import can outlast this model. Its failure is logged and
    // does not hold up setup.
    utility_.schedule([engine = engine_] {
      if (auto imported = calls::alfredImportHabitsQuietly(*engine); !imported)
        AppLog::shared().warn("alfred import failed: " + imported.error().code);
    });
  }
  // The stored setting follows the login item's real status, not the toggle.
  settings_->completeOnboarding(inForce);
  if (onFinished_) onFinished_();
}

}  // namespace quorvel_app::settings
