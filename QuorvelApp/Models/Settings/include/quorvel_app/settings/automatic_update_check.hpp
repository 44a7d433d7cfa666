#pragma once
// The automatic update check follows its setting for as long as the app runs: `delay` after start when the
// setting is on then, and `delay` after it is switched on later. The checker's daily rule decides at that moment
// whether a check is due, so switching the setting off and on again never checks more than once a day.

#include <chrono>
#include <memory>

#include "quorvel_app/settings/settings_store.hpp"
#include "quorvel_app/settings/update_checker.hpp"
#include "quorvel_app/shell/clock.hpp"

namespace quorvel_app::settings {

// Lives as long as the store: what it keeps is held by the store's change signal.
void followAutomaticUpdateSetting(const std::shared_ptr<SettingsStore>& store, std::weak_ptr<UpdateChecker> checker,
                                  std::shared_ptr<Timers> timers, std::chrono::milliseconds delay);

}  // namespace quorvel_app::settings
