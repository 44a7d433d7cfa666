#pragma once
// The app's one holder of the settings-side windows: it registers the settings (0), review (2),
// onboarding (4) and recovery (5) windows, fills their WindowContext from the open engine and runs
// the automatic update check of start-up.

#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "quorvel_app/review/desktop.hpp"
#include "quorvel_app/settings/window_context.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/login_item.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::settings_views {

class WindowsHost : public std::enable_shared_from_this<WindowsHost> {
 public:
  static std::shared_ptr<WindowsHost> create(std::shared_ptr<Desktop> desktop, std::shared_ptr<LoginItem> loginItem,
                                             std::shared_ptr<WorkQueue> workQueue, std::shared_ptr<MainQueue> mainQueue,
                                             std::shared_ptr<Timers> timers, const Clock& clock);

  // Registers the four builders. A window built before `attach` fills the context from the
  // router's engine and the program's arguments. `onCloud` receives the cloud member of an applied
  // restore review (the account window shows it).
  void registerWith(shell_views::WindowRegistry& registry, std::function<void(const nlohmann::json&)> onCloud = {});
  // At start-up, with the engine open: fills the context now and, unless the options say
  // --test-hotkey, --no-open or --perf-log and only while auto_check_updates is on, runs the
  // automatic update check 15 s later (the daily rule decides whether it asks).
  void attach(WindowRouter& router, const LaunchOptions& options);

  // Without an engine, nothing; the settings store only once "settings.get" has answered.
  const std::shared_ptr<settings::WindowContext>& context() const { return context_; }
  bool ready() const { return context_->settings != nullptr; }

 private:
  WindowsHost(std::shared_ptr<settings::WindowContext> context, const Clock& clock);
  // Fills the engine's part of the context once; false without an engine.
  bool prepare(WindowRouter& router, const LaunchOptions& options);
  // Makes the settings store when it is missing; why not when the settings cannot be read.
  std::optional<EngineError> loadSettings();
  void refreshSettings();

  std::shared_ptr<settings::WindowContext> context_;
  const Clock& clock_;
  bool scheduled_ = false;
};

}  // namespace quorvel_app::settings_views
