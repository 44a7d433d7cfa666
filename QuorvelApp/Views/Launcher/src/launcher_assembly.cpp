/*
 * Builds the launcher controller and connects it to its Qt adapters. assembleLauncher makes the
 * icon source and the surface first, because the surface needs the icons and the alerts need the
 * surface's panel as their parent. It then fills one dependency structure from the given parts and
 * moves it into the controller. The router is set last, as it needs the finished controller.
 */
#include "quorvel_app/launcher_views/launcher_assembly.hpp"
#include "quorvel_app/launcher_views/shown_apps_running.hpp"

#include "quorvel_app/launcher_views/kit_icon_source.hpp"
#include "quorvel_app/launcher_views/qt_ports.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::launcher_views {

namespace {

class FunctionSounds : public launcher::SoundPlayer {
 public:
  explicit FunctionSounds(std::function<void(launcher::SoundCue)> play) : play_(std::move(play)) {}
  void play(launcher::SoundCue cue) override {
    // An empty function is allowed and means silence.
    if (play_) play_(cue);
  }

 private:
  std::function<void(launcher::SoundCue)> play_;
};

// Stores the remembered origin through "settings.set" with the rest of the settings unchanged; the engine's
// settings event then refreshes the app's cache.
std::function<void(const Origin&)> rememberThroughEngine(std::shared_ptr<Engine> engine,
                                                         std::function<Settings()> settings, AppLog* log) {
  // The engine is held by shared pointer and lives at least as long as this function; log is a
  // plain pointer and must outlive it.
  return [engine, settings, log](const Origin& origin) {
    // Settings are read at the moment of saving, not when the function is made, so later changes
    // to other settings are not overwritten with old values.
    Settings copy = settings();
    copy.rememberedOrigin = origin;
    if (auto stored = calls::settingsSet(*engine, copy); !stored && log) {
      log->warn("launcher position not saved: " + stored.error().text());
    }
  };
}

}  // namespace

std::shared_ptr<launcher::LauncherController> assembleLauncher(LauncherAssembly parts) {
  auto icons = std::make_shared<KitIconSource>(kit::IconProvider::shared(*parts.mainQueue));
  auto surface = std::make_shared<QtLauncherSurface>(*parts.timers, icons);

  launcher::LauncherDeps deps;
  deps.engine = parts.engine;
  deps.settings = std::make_shared<launcher::SettingsFunctions>(
      parts.settings, rememberThroughEngine(parts.engine, parts.settings, parts.log));
  deps.surface = surface;
  deps.screens = std::make_shared<QtScreens>();
  deps.clipboard = std::make_shared<ClipboardPasteboard>();
  // Pasting reads the clipboard unless an allowed debug name replaces the source below;
  // deps.clipboard stays the real clipboard either way.
  deps.pasteSource = deps.clipboard;
  if (parts.debugPasteboard) {
    if (auto path = NamedFilePasteboard::pathFor(QString::fromStdString(*parts.debugPasteboard))) {
      deps.pasteSource = std::make_shared<NamedFilePasteboard>(*path);
    } else if (parts.log) {
      parts.log->warn("debug pasteboard name not allowed; using the clipboard");
    }
  }
  deps.alerts = std::make_shared<MessageBoxAlerts>(surface->panel());
  deps.sounds = std::make_shared<FunctionSounds>(parts.playSound);
  deps.running =
      parts.running ? parts.running : std::make_shared<ShownAppsRunning>(kit::makeProcProcessTable(), *parts.timers);
  deps.makeInputSwitcher = parts.makeInputSwitcher;
  deps.mainQueue = parts.mainQueue;
  deps.workQueue = parts.workQueue;
  deps.timers = parts.timers;
  deps.clock = parts.clock;
  deps.perfLog = parts.perf;
  deps.log = parts.log;
  deps.metrics = [] { return launcherMetrics(); };
  // deps is moved from here and must not be read afterwards.
  auto controller = launcher::LauncherController::create(std::move(deps));
  controller->setRouter(parts.router);
  return controller;
}

}  // namespace quorvel_app::launcher_views
