#pragma once
// Builds the launcher for the app: the Qt panel, the Qt forms of the ports and the controller over them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/launcher/launcher_controller.hpp"
#include "quorvel_app/launcher_views/launcher_style.hpp"
#include "quorvel_app/launcher_views/qt_launcher_surface.hpp"

namespace quorvel_app::launcher_views {

struct LauncherAssembly {
  std::shared_ptr<Engine> engine;
  std::function<Settings()> settings;  // the app's cached settings, read on every use
  std::weak_ptr<WindowRouter> router;
  AppLog* log = nullptr;
  std::shared_ptr<MainQueue> mainQueue;
  std::shared_ptr<WorkQueue> workQueue;
  Timers* timers = nullptr;
  const Clock* clock = nullptr;
  PerfLog* perf = nullptr;
  std::function<void(launcher::SoundCue)> playSound;
  std::function<std::unique_ptr<launcher::InputSourceSwitcher>()> makeInputSwitcher;
  std::shared_ptr<launcher::RunningApps> running;  // none: the shown applications matched against /proc
  std::optional<std::string> debugPasteboard;      // development mode only
};

std::shared_ptr<launcher::LauncherController> assembleLauncher(LauncherAssembly parts);

}  // namespace quorvel_app::launcher_views
