#pragma once
// What the app shell (start-up, engine events, hot key, URL routes, menu bar, router callbacks) asks of the
// launcher, so that the app can be wired before and independently of the launcher's own area.

#include <string>

namespace quorvel_app {

class LauncherPort {
 public:
  virtual ~LauncherPort() = default;

  virtual void show(bool playSound) = 0;
  // Shows the panel with `query` in the search field and searches for it.
  virtual void show(const std::string& query) = 0;
  // A string literal would otherwise pick show(bool) (pointer to bool beats the conversion to std::string).
  void show(const char* query) = delete;
  virtual void hide(bool playSound) = 0;
  virtual bool isVisible() const = 0;
  // The hot key: hides a visible panel, shows a hidden one.
  void toggle(bool playSound) {
    if (isVisible()) {
      hide(playSound);
    } else {
      show(playSound);
    }
  }

  // Re-runs the current search (engine changes while the panel is visible).
  virtual void refreshResults() = 0;
  virtual void applyAppearance() = 0;
  virtual void showInfo(const std::string& message) = 0;
  // The command library needs recovery: the launcher shows its notice until a recovery succeeds.
  virtual void setCommandsUnavailable(bool unavailable) = 0;
  virtual void clearUnavailableNotice() = 0;
  // Once the application has finished launching.
  virtual void warmUp() = 0;
};

}  // namespace quorvel_app
