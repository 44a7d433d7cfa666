#pragma once
// The front end's one cache of the user settings. Every change copies the cache, changes one thing
// and sends the whole object with "settings.set"; the engine's answer replaces the cache. Main thread
// only; every call is synchronous.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::settings {

class SettingsStore {
 public:
  // Reads the settings once with "settings.get"; nothing when that fails (the app then exits).
  static std::shared_ptr<SettingsStore> create(std::shared_ptr<const Engine> engine);
  // The same, with the reason when the settings cannot be read (a window then says it).
  static EngineResult<std::shared_ptr<SettingsStore>> load(std::shared_ptr<const Engine> engine);

  const Settings& settings() const { return settings_; }
  // Stores a value; observers hear of it only when it differs from the cache. Sends nothing.
  void setSettings(Settings value);

  // The error of the last failed save; cleared by the next successful one.
  const std::optional<EngineError>& lastError() const { return lastError_; }
  bool saved() const { return !lastError_.has_value(); }

  void setRememberedOrigin(double minX, double y);
  void completeOnboarding(bool launchAtLogin);
  void setAutoCheckUpdates(bool on);
  void setLaunchAtLogin(bool on);
  void setAccountEntryHidden(bool hidden);
  void update(const std::function<void(Settings&)>& change);
  void addScanRoot(const std::string& path);
  void removeScanRoot(const std::string& path);
  void setBuiltinRootEnabled(const std::string& path, bool enabled);
  void setSystemItemEnabled(const std::string& id, bool dangerous, bool enabled);
  void setTerminalApp(const std::string& bundleId);

  const std::shared_ptr<const Engine>& engine() const { return engine_; }

  Signal<> settingsChanged;
  Signal<> lastErrorChanged;  // after every save, also when it stays empty

 private:
  SettingsStore(std::shared_ptr<const Engine> engine, Settings initial);
  void save(const std::function<void(Settings&)>& change);

  std::shared_ptr<const Engine> engine_;
  Settings settings_;
  std::optional<EngineError> lastError_;
};

// A front-end decoding failure (the reply did not fit its record), told apart from the engine's own
// refusals so each caller can give its own message.
bool isDecodeFailure(const EngineError& error);

}  // namespace quorvel_app::settings
