/*
 * Translates the program's shared parts into the assembly the launcher is built from. Owned parts
 * are passed on as shared pointers, while the log, timers and clock go in as plain addresses and
 * so must outlive the launcher. Sounds and the input switcher are adapted from the platform's
 * types to the launcher's own.
 */
#include <QCoreApplication>
#include <QStringList>

#include "quorvel_app/launcher_views/launcher_assembly.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "wiring.hpp"

namespace quorvel_app::app {

namespace {

// The desktop's input-source switcher, as the launcher asks for it.
class InputSwitcher final : public launcher::InputSourceSwitcher {
 public:
  explicit InputSwitcher(std::shared_ptr<platform::InputSourceSwitcher> inner) : inner_(std::move(inner)) {}
  bool needsSwitch() override { return inner_->needsSwitch(); }
  void switchToASCII() override { inner_->switchToASCII(); }
  void restore() override { inner_->restore(); }

 private:
  std::shared_ptr<platform::InputSourceSwitcher> inner_;
};

std::optional<std::string> debugPasteboard() {
  if (!AppMode::isDev()) return std::nullopt;
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  // Starts at 1 because entry 0 is the program's own name, not an option.
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return LaunchOptions::parse(arguments).debugPasteboard;
}

}  // namespace

std::shared_ptr<LauncherPort> buildLauncher(const LauncherParts& parts) {
  launcher_views::LauncherAssembly a;
  a.engine = parts.context.engine;
  // Read through the pointer at each call, so the launcher sees later changes to the settings;
  // without settings it gets the defaults.
  a.settings = [settings = parts.context.settings] { return settings ? *settings : Settings{}; };
  a.router = parts.context.router;
  a.log = &parts.log;
  a.mainQueue = parts.mainQueue;
  // The work queue lives as long as the program; the launcher only borrows it.
  a.workQueue = std::shared_ptr<WorkQueue>(&parts.workQueue, [](WorkQueue*) {});
  a.timers = &parts.timers;
  a.clock = &parts.clock;
  a.perf = &PerfLog::shared();
  a.playSound = [sounds = parts.sounds](launcher::SoundCue cue) {
    // A cue other than show plays the hide sound, and without a player the cue is dropped.
    if (sounds) sounds->play(cue == launcher::SoundCue::show ? platform::SoundCue::show : platform::SoundCue::hide);
  };
  a.makeInputSwitcher = [inner = parts.inputSources]() -> std::unique_ptr<launcher::InputSourceSwitcher> {
    // Without a platform switcher the factory yields null, so InputSwitcher can call inner_
    // unchecked.
    if (!inner) return nullptr;
    return std::make_unique<InputSwitcher>(inner);
  };
  a.debugPasteboard = debugPasteboard();
  return launcher_views::assembleLauncher(std::move(a));
}

}  // namespace quorvel_app::app
