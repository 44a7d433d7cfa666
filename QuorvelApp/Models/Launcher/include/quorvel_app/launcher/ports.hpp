#pragma once
// What the launcher needs of its surroundings besides the engine and the router: the settings, the screens, the
// pasteboards, a confirmation presenter, sounds, the input-source switcher and the running-application tracker.
// The app implements them over the real facilities; tests use small fakes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/launcher/geometry.hpp"
#include "quorvel_app/shell/item.hpp"
#include "quorvel_app/shell/settings.hpp"

namespace quorvel_app::launcher {

class LauncherSettings {
 public:
  virtual ~LauncherSettings() = default;
  // The cached settings, read on every use.
  virtual Settings current() const = 0;
  // Stores the panel's remembered top-left corner (minus the input height) with "settings.set".
  virtual void setRememberedOrigin(const Origin& origin) = 0;
};

// Settings reached through two functions, so the app can hand over its settings store without this library
// depending on it.
class SettingsFunctions : public LauncherSettings {
 public:
  SettingsFunctions(std::function<Settings()> current, std::function<void(const Origin&)> remember)
      : current_(std::move(current)), remember_(std::move(remember)) {}
  Settings current() const override { return current_(); }
  void setRememberedOrigin(const Origin& origin) override { remember_(origin); }

 private:
  std::function<Settings()> current_;
  std::function<void(const Origin&)> remember_;
};

class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  // Every screen, the one with the menu bar (the primary one) first, in the launcher's coordinates.
  virtual std::vector<Screen> screens() const = 0;
  // The screen the system calls main; nothing when it names none.
  virtual std::optional<Screen> mainScreen() const = 0;
  virtual Point pointer() const = 0;
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Local file paths on the pasteboard, in order (file URLs only).
  virtual std::vector<std::string> filePaths() const = 0;
  virtual std::optional<std::string> text() const = 0;
  // Clears the pasteboard and puts plain text on it.
  virtual void setText(const std::string& text) = 0;
};

struct Confirmation {
  std::string message;
  std::string informative;
  std::string primary;
  std::string cancel;
};

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Shows the confirmation over the panel without blocking; `done` runs once on the main thread when it ends, true
  // when the first button was chosen.
  virtual void confirm(const Confirmation& confirmation, std::function<void(bool confirmed)> done) = 0;
};

enum class SoundCue { show, hide };

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void play(SoundCue cue) = 0;
};

class InputSourceSwitcher {
 public:
  virtual ~InputSourceSwitcher() = default;
  virtual bool needsSwitch() = 0;
  virtual void switchToASCII() = 0;
  // Back to the source that was active before the switch, if one was made.
  virtual void restore() = 0;
};

class RunningApps {
 public:
  virtual ~RunningApps() = default;
  virtual void start() = 0;
  virtual bool isRunning(const std::string& bundleId) const = 0;
  // Asks the application of an "app:" item key to quit.
  virtual void quit(const std::string& itemKey) = 0;
  // Called on the main thread whenever the set of running applications changes.
  virtual void setOnChange(std::function<void()> onChange) = 0;
  // The items of the latest search: where the platform cannot name running applications by identifier, the
  // applications shown are the ones it looks for.
  virtual void noteItems(const std::vector<Item>& /*items*/) {}
};

}  // namespace quorvel_app::launcher
