#include <QCoreApplication>
#include <QStringList>

#include "quorvel_app/launcher_views/design_token_source.hpp"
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

// The app's trace of what it asks of the launcher (the hot key, URLs, the menu), one line per request, written after
// the request so that it never delays the panel.
class TracedLauncher final : public LauncherPort {
 public:
  TracedLauncher(std::shared_ptr<LauncherPort> inner, AppLog& log) : inner_(std::move(inner)), log_(log) {}
  void show(bool playSound) override {
    inner_->show(playSound);
    log_.info(playSound ? "launcher shown with sound" : "launcher shown");
  }
  void show(const std::string& query) override {
    inner_->show(query);
    log_.info("launcher shown with a query");
  }
  void hide(bool playSound) override {
    if (!inner_->isVisible()) return;
    inner_->hide(playSound);
    log_.info(playSound ? "launcher hidden with sound" : "launcher hidden");
  }
  bool isVisible() const override { return inner_->isVisible(); }
  void refreshResults() override { inner_->refreshResults(); }
  void applyAppearance() override { inner_->applyAppearance(); }
  void showInfo(const std::string& message) override { inner_->showInfo(message); }
  void setCommandsUnavailable(bool unavailable) override { inner_->setCommandsUnavailable(unavailable); }
  void clearUnavailableNotice() override { inner_->clearUnavailableNotice(); }
  void warmUp() override { inner_->warmUp(); }

 private:
  std::shared_ptr<LauncherPort> inner_;
  AppLog& log_;
};

std::optional<std::string> debugPasteboard() {
  if (!AppMode::isDev()) return std::nullopt;
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  return LaunchOptions::parse(arguments).debugPasteboard;
}

}  // namespace

std::shared_ptr<LauncherPort> buildLauncher(const LauncherParts& parts) {
  launcher_views::LauncherAssembly a;
  a.engine = parts.context.engine;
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
    if (sounds) sounds->play(cue == launcher::SoundCue::show ? platform::SoundCue::show : platform::SoundCue::hide);
  };
  a.makeInputSwitcher = [inner = parts.inputSources]() -> std::unique_ptr<launcher::InputSourceSwitcher> {
    if (!inner) return nullptr;
    return std::make_unique<InputSwitcher>(inner);
  };
  a.debugPasteboard = debugPasteboard();
  a.tokens = std::make_shared<launcher_views::DesignTokenSource>(quorvel_design::Tokens::shared());
  return std::make_shared<TracedLauncher>(launcher_views::assembleLauncher(std::move(a)), parts.log);
}

}  // namespace quorvel_app::app
