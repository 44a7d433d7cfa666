/*
 * Arranges a delayed automatic update check when the setting is on at the start and again each
 * time it switches from off to on. A shared Follower remembers the last seen setting and the
 * waiting timer, so store notifications and timer callbacks work on the same state. The checker
 * itself decides, when the timer fires, whether a check is due.
 */
#include "quorvel_app/settings/automatic_update_check.hpp"

#include <optional>

namespace quorvel_app::settings {
namespace {

struct Follower {
  std::weak_ptr<SettingsStore> store;
  std::weak_ptr<UpdateChecker> checker;
  std::shared_ptr<Timers> timers;
  std::chrono::milliseconds delay;
  bool wasOn = false;
  std::optional<TimerHandle> pending;
};

bool isOn(const SettingsStore& store) { return store.settings().autoCheckUpdates == true; }

// One check waits at a time; it reads the settings as they are when it fires.
void arm(const std::shared_ptr<Follower>& follower) {
  // Switching off and on again during the delay keeps the first timer instead of adding a second.
  if (follower->pending) return;
  std::weak_ptr<Follower> weak = follower;
  follower->pending = follower->timers->after(follower->delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared first, so a later switch from off to on can arm a new timer.
    self->pending.reset();
    auto store = self->store.lock();
    auto checker = self->checker.lock();
    if (store && checker) checker->checkAutomatically(store->settings());
  });
}

}  // namespace

void followAutomaticUpdateSetting(const std::shared_ptr<SettingsStore>& store, std::weak_ptr<UpdateChecker> checker,
                                  std::shared_ptr<Timers> timers, std::chrono::milliseconds delay) {
  auto follower = std::make_shared<Follower>(Follower{.store = store,
                                                      .checker = std::move(checker),
                                                      .timers = std::move(timers),
                                                      .delay = delay,
                                                      .wasOn = isOn(*store),
                                                      .pending = std::nullopt});
  if (follower->wasOn) arm(follower);
  // The connection keeps the follower alive; the follower holds the store weakly, so the two form
  // no ownership cycle.
  store->settingsChanged.connect([follower] {
    auto current = follower->store.lock();
    if (!current) return;
    const bool on = isOn(*current);
    if (on && !follower->wasOn) arm(follower);
    follower->wasOn = on;
  });
}

}  // namespace quorvel_app::settings
