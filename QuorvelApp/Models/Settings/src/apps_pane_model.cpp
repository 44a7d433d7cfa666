/*
 * Feeds the Apps pane by reading three lists from the engine and carrying out the user's changes
 * to them. Changes to settings go through the shared store, whose settingsChanged signal leads
 * back to load(); hidden entries, rescans and habits go straight to the engine. Actions record
 * their error in failure_, and observers hear of new state through `changed`. Only the rescan runs
 * in the background, and its result is dropped if the model is gone by then.
 */
#include "quorvel_app/settings/apps_pane_model.hpp"

#include <algorithm>

#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::settings {

std::shared_ptr<AppsPaneModel> AppsPaneModel::create(std::shared_ptr<const Engine> engine,
                                                     std::shared_ptr<SettingsStore> settings, Toast toast,
                                                     std::optional<std::string> debugPickFolder,
                                                     std::shared_ptr<Desktop> desktop, Background background) {
  std::shared_ptr<AppsPaneModel> model(new AppsPaneModel(std::move(engine), std::move(settings), std::move(toast),
                                                         std::move(debugPickFolder), std::move(desktop),
                                                         std::move(background)));
  // Connected after construction because a weak pointer needs an existing shared owner. Capturing
  // a strong one would let the subscription keep the model alive, and its destructor, which
  // disconnects, would not run.
  std::weak_ptr<AppsPaneModel> weak = model;
  model->settingsWatch_ = model->settings_->settingsChanged.connect([weak] {
    if (auto self = weak.lock()) self->load();
  });
  return model;
}

AppsPaneModel::AppsPaneModel(std::shared_ptr<const Engine> engine, std::shared_ptr<SettingsStore> settings, Toast toast,
                             std::optional<std::string> debugPickFolder, std::shared_ptr<Desktop> desktop,
                             Background background)
    : engine_(std::move(engine)),
      settings_(std::move(settings)),
      toast_(std::move(toast)),
      debugPickFolder_(std::move(debugPickFolder)),
      desktop_(std::move(desktop)),
      background_(std::move(background)) {}

AppsPaneModel::~AppsPaneModel() { settings_->settingsChanged.disconnect(settingsWatch_); }

// The settings list the disabled roots, so a path not listed counts as on. The match is on the
// exact string: with "/Apps" disabled, "/Apps/" is still on.
bool AppsPaneModel::builtinRootOn(const std::string& path) const {
  const auto& disabled = settings_->settings().disabledBuiltinRoots;
  return std::find(disabled.begin(), disabled.end(), path) == disabled.end();
}

// A list that cannot be read becomes empty rather than keeping old rows, and failure_ stays
// untouched. Observers are told once, after all three are replaced.
void AppsPaneModel::load() {
  auto status = calls::catalogStatus(*engine_);
  roots_ = status ? std::move(status->roots) : std::vector<RootStatus>{};
  auto hidden = calls::itemsHidden(*engine_);
  hidden_ = hidden ? std::move(hidden->items) : std::vector<HiddenItems::Entry>{};
  auto items = calls::systemItems(*engine_);
  systemItems_ = items ? std::move(items->items) : std::vector<SystemItems::Entry>{};
  changed.notify();
}

void AppsPaneModel::rescan() {
  // A second request during a scan is dropped, not queued.
  if (scanning_) return;
  scanning_ = true;
  failure_.reset();
  changed.notify();
  std::weak_ptr<AppsPaneModel> weak = weak_from_this();
  // The work holds the engine and `deliver` by copy and the model only weakly, so closing the pane
  // mid-scan is harmless to the running call.
  background_.schedule([engine = engine_, deliver = background_.deliver, weak] {
    auto outcome = calls::catalogRescan(*engine);
    deliver([weak, outcome = std::move(outcome)] {
      auto self = weak.lock();
      if (!self) return;
      self->scanning_ = false;
      if (outcome) {
        self->result_ = Copy::rescanSummary(outcome->apps, outcome->added);
      } else {
        // A reply that does not decode is ours, not the engine's: the pane's own sentence.
        const bool ours = isDecodeFailure(outcome.error());
        self->failure_ = ours ? std::string(texts::rescanFailed) : outcome.error().message;
      }
      // Also announces the flags set above, since load() ends with the notification; it must
      // therefore come last.
      self->load();
    });
  });
}

void AppsPaneModel::unhide(std::string key) {
  if (auto done = calls::itemsUnhide(*engine_, key)) {
    failure_.reset();
    if (toast_) toast_(std::string(texts::unhidden));
  } else {
    failure_ = done.error().message;
  }
  load();
}

void AppsPaneModel::afterStoreChange() {
  // Readable at once because store calls are synchronous. A successful save leaves no error, which
  // clears an older failure here.
  failure_ = settings_->lastError() ? std::optional<std::string>(settings_->lastError()->message) : std::nullopt;
  load();
}

void AppsPaneModel::addRoot(std::string path) {
  // Refers into the store's cache, which addScanRoot may replace, so it is not used after that
  // call.
  const auto& extra = settings_->settings().extraScanRoots;
  if (std::find(extra.begin(), extra.end(), path) != extra.end()) return;
  settings_->addScanRoot(path);
  afterStoreChange();
}

// The preset folder replaces the dialog in development mode only. With no folder chosen, nothing
// changes.
void AppsPaneModel::pickFolder() {
  std::optional<std::string> folder;
  if (AppMode::isDev() && debugPickFolder_) {
    folder = debugPickFolder_;
  } else if (desktop_) {
    folder = desktop_->chooseFolder(std::string(texts::pickFolderMessage));
  }
  if (folder) addRoot(*folder);
}

// Taken by value: the store call can trigger load(), which replaces roots_, and a reference into
// that list would dangle.
void AppsPaneModel::removeRoot(std::string path) {
  settings_->removeScanRoot(path);
  afterStoreChange();
}

void AppsPaneModel::setBuiltinRoot(std::string path, bool enabled) {
  settings_->setBuiltinRootEnabled(path, enabled);
  afterStoreChange();
}

void AppsPaneModel::setSystemItem(SystemItems::Entry item, bool enabled) {
  settings_->setSystemItemEnabled(item.id, item.dangerous, enabled);
  afterStoreChange();
}

void AppsPaneModel::clearHabits() {
  if (auto cleared = calls::habitsClear(*engine_)) {
    failure_.reset();
    if (toast_) toast_(clearedHabitsToast(cleared->removed));
  } else {
    failure_ = cleared.error().message;
  }
  // Notifies without load(), so the three lists are not read again.
  changed.notify();
}

}  // namespace quorvel_app::settings
