/*
 * Keeps the current settings in memory and sends every edit to the engine as a complete settings
 * object. The setters describe their edit as a small function and pass it to save(), which applies
 * it to a copy. The engine's reply, not that copy, becomes the new state, and the outcome is kept
 * in lastError_.
 */
#include "quorvel_app/settings/settings_store.hpp"

#include <algorithm>

#include "quorvel_app/settings/settings_texts.hpp"

namespace quorvel_app::settings {

// Both code and exact message must match, because other errors may share the "internal" code. The
// text has to stay equal to the one the decoding side produces.
bool isDecodeFailure(const EngineError& error) {
  return error.code == "internal" && error.message == "返回数据格式不正确";
}

// Turns a missing engine or a failed load into null. load() keeps the error but needs a non-null
// engine.
std::shared_ptr<SettingsStore> SettingsStore::create(std::shared_ptr<const Engine> engine) {
  if (!engine) return nullptr;
  return load(std::move(engine)).value_or(nullptr);
}

EngineResult<std::shared_ptr<SettingsStore>> SettingsStore::load(std::shared_ptr<const Engine> engine) {
  auto answer = engine->call<Settings>("settings.get");
  if (!answer) return std::unexpected(answer.error());
  return std::shared_ptr<SettingsStore>(new SettingsStore(std::move(engine), std::move(*answer)));
}

SettingsStore::SettingsStore(std::shared_ptr<const Engine> engine, Settings initial)
    : engine_(std::move(engine)), settings_(std::move(initial)) {}

void SettingsStore::setSettings(Settings value) {
  // Equal values send no notification, so listeners do not run for a save that changed nothing.
  if (value == settings_) return;
  settings_ = std::move(value);
  settingsChanged.notify();
}

void SettingsStore::save(const std::function<void(Settings&)>& change) {
  // Editing a copy means a failed save leaves settings_ as it was.
  Settings copy = settings_;
  change(copy);
  auto answer = engine_->call<Settings>("settings.set", nlohmann::json{{"settings", copy.toJson()}});
  if (answer) {
    // Listeners of settingsChanged run inside this call, before lastError_ is cleared.
    setSettings(std::move(*answer));
    lastError_.reset();
  } else if (isDecodeFailure(answer.error())) {
    // The user gets a readable sentence, while the technical detail is kept.
    lastError_ = EngineError::internal(std::string(texts::saveFailed), answer.error().detail);
  } else {
    lastError_ = answer.error();
  }
  lastErrorChanged.notify();
}

void SettingsStore::setRememberedOrigin(double minX, double y) {
  save([&](Settings& s) { s.rememberedOrigin = Origin{minX, y}; });
}

void SettingsStore::completeOnboarding(bool launchAtLogin) {
  // Both fields go in one save, so they succeed or fail together.
  save([&](Settings& s) {
    s.launchAtLogin = launchAtLogin;
    s.onboardingDone = true;
  });
}

void SettingsStore::setAutoCheckUpdates(bool on) {
  save([&](Settings& s) { s.autoCheckUpdates = on; });
}

void SettingsStore::setLaunchAtLogin(bool on) {
  save([&](Settings& s) { s.launchAtLogin = on; });
}

void SettingsStore::setAccountEntryHidden(bool hidden) {
  save([&](Settings& s) { s.accountEntryHidden = hidden; });
}

void SettingsStore::update(const std::function<void(Settings&)>& change) { save(change); }

void SettingsStore::addScanRoot(const std::string& path) {
  save([&](Settings& s) { s.extraScanRoots.push_back(path); });
}

void SettingsStore::removeScanRoot(const std::string& path) {
  // Removes every equal entry, so a path added twice disappears in one call.
  save([&](Settings& s) { std::erase(s.extraScanRoots, path); });
}

void SettingsStore::setBuiltinRootEnabled(const std::string& path, bool enabled) {
  save([&](Settings& s) {
    // Erasing first keeps the path in the list at most once, even when it is disabled twice.
    std::erase(s.disabledBuiltinRoots, path);
    if (!enabled) s.disabledBuiltinRoots.push_back(path);
  });
}

void SettingsStore::setSystemItemEnabled(const std::string& id, bool dangerous, bool enabled) {
  save([&](Settings& s) {
    // Dangerous items are opt-in and the others opt-out: an item in neither list is off if
    // dangerous and on otherwise.
    if (dangerous) {
      std::erase(s.enabledDangerousSystemItems, id);
      if (enabled) s.enabledDangerousSystemItems.push_back(id);
    } else {
      std::erase(s.disabledSystemItems, id);
      if (!enabled) s.disabledSystemItems.push_back(id);
    }
  });
}

void SettingsStore::setTerminalApp(const std::string& bundleId) {
  save([&](Settings& s) { s.terminalApp = bundleId; });
}

}  // namespace quorvel_app::settings
