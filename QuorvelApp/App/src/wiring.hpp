#pragma once
// The construction places of what other areas of the front end provide: the launcher, and the windows the router
// opens. Each area replaces its stand-in here and nowhere else.

#include <memory>

#include "quorvel_app/app/app_desktop.hpp"
#include "quorvel_app/platform/feedback.hpp"
#include "quorvel_app/settings_views/windows_host.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/work_queue.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::app {

// Everything the launcher is built from.
struct LauncherParts {
  LauncherContext context;
  AppLog& log;
  std::shared_ptr<MainQueue> mainQueue;
  WorkQueue& workQueue;
  Timers& timers;
  const Clock& clock;
  std::shared_ptr<platform::SoundPlayer> sounds;
  std::shared_ptr<platform::InputSourceSwitcher> inputSources;
};

// launcher_wiring.cpp
std::shared_ptr<LauncherPort> buildLauncher(const LauncherParts& parts);

// What the windows are built from; a builder reaches the engine through the router it is given.
struct WindowParts {
  shell_views::WindowRegistry& registry;
  AppLog& log;
  std::shared_ptr<MainQueue> mainQueue;
  WorkQueue& workQueue;
  Timers& timers;
  const Clock& clock;
  std::shared_ptr<LoginItem> loginItem;
};

// window_wiring.cpp: routes without a registered builder open a placeholder window.
void registerWindows(const WindowParts& parts);
// The settings-side windows' holder; start-up calls attach(router, options) once the engine is open.
std::shared_ptr<settings_views::WindowsHost>& windowsHost();
// The settings-side windows' desktop: it picks applications with the editors' picker (application bundles, the
// only applications the engine opens), starting in the folders the catalogue scans.
std::shared_ptr<Desktop> makeWindowDesktop();

}  // namespace quorvel_app::app
