#pragma once
// Everything the app delegate asks of the desktop around it: the single-instance lock and channel, SIGTERM, the
// hot-key backend, the tray item, windows, toasts, the launcher, alerts and quitting. The program implements it
// over Qt and the Linux stand-ins; tests implement it with fakes, so start-up and the lifecycle run headless.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvel_app/platform/instance_channel.hpp"
#include "quorvel_app/platform/instance_lock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/hotkey_center.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/launcher_port.hpp"
#include "quorvel_app/shell/main_menu.hpp"
#include "quorvel_app/shell/menu_bar_model.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app::app {

// The app's tray icon with the menu-bar model's menu: exists exactly while the icon is shown.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // Rebuilds the whole menu from the model's rows.
  virtual void rebuildMenu() = 0;
};

// What the launcher is built with.
struct LauncherContext {
  std::shared_ptr<Engine> engine;
  const Settings* settings = nullptr;  // the delegate's cached settings, alive as long as the launcher
  std::weak_ptr<WindowRouter> router;
};

class AppDesktop {
 public:
  virtual ~AppDesktop() = default;

  // ---- before the engine opens ----
  virtual platform::LockOutcome acquireLock(const std::string& dataFolder) = 0;
  virtual platform::ForwardOutcome forward(const std::string& dataFolder,
                                           const std::vector<platform::InstanceRequest>& requests) = 0;

  // A fatal start-up failure: its message in a window, until the user closes it or SIGTERM comes (the app then
  // exits non-zero).
  virtual void showStartupFailure(const std::string& message) = 0;
  // A later start reached this instance while that window shows: the window comes to the front.
  virtual void raiseStartupFailure() = 0;

  // ---- the running instance ----
  // Reads SIGTERM from now on; `onTerminate` runs on the main thread.
  virtual void watchTermination(std::function<void()> onTerminate) = 0;
  // Accepts the requests of later starts; false when the channel cannot be set up.
  virtual bool listenForInstances(const std::string& dataFolder,
                                  std::function<void(const std::vector<platform::InstanceRequest>&)> onRequests) = 0;
  // `onWake` runs on the main thread each time the system wakes from sleep, for the life of the process.
  virtual void watchWake(std::function<void()> onWake) = 0;
  // Declares the program the desktop's (default) handler of its URL scheme. Asked only by the instance of the
  // default data folder.
  virtual void registerUrlHandler(const std::string& scheme) = 0;
  // `--debug-appearance` (development mode): dark or light whatever the setting says.
  virtual void forceAppearance(bool dark) = 0;
  // The look of every window from the `appearance` setting ("system" follows the desktop's palette).
  virtual void applyAppearance(Appearance setting) = 0;

  virtual std::shared_ptr<HotkeyBackend> hotkeyBackend() = 0;
  virtual std::shared_ptr<LauncherPort> makeLauncher(const LauncherContext& context) = 0;
  virtual std::shared_ptr<WindowFactory> windowFactory() = 0;
  // The engine is open and the router exists: the windows that need both get their context, and the automatic
  // update check is scheduled (not with --test-hotkey, --no-open or --perf-log).
  virtual void windowsReady(WindowRouter& router, const LaunchOptions& options) = 0;
  // A tray item over the model; nothing when the desktop has no tray (the app still runs).
  virtual std::unique_ptr<StatusItem> makeStatusItem(std::shared_ptr<MenuBarModel> model) = 0;
  // The main menu; `onQuit` runs when its quit is chosen (Ctrl+Q in any window of the app).
  virtual void installMainMenu(const MainMenuModel& model, std::function<void()> onQuit) = 0;
  virtual void showToast(const std::string& text) = 0;
  // The non-modal running-location alert; `onQuit` runs when the user chooses to quit.
  virtual void showLocationAlert(std::function<void()> onQuit) = 0;
  // The hot key was pressed while the onboarding window is open: onboarding notes that it works.
  virtual void markOnboardingHotkeyTested() = 0;
  // Opens a folder in the file manager.
  virtual void openFolder(const std::string& path) = 0;
  // Ends the event loop without asking the windows (the delegate's quit has); its willTerminate then runs.
  virtual void terminate() = 0;
};

}  // namespace quorvel_app::app
