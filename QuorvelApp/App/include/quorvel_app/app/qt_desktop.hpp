#pragma once
// The desktop of the real program: Qt widgets, the X11 hot key, the tray, the single-instance lock and channel,
// SIGTERM through signalfd, and the XDG entries.

#include <QDialog>
#include <QPalette>
#include <QPointer>

#include <memory>

#include "quorvel_app/app/app_desktop.hpp"
#include "quorvel_app/app/bundle_layout.hpp"
#include "quorvel_app/kit/panel_toast_view.hpp"
#include "quorvel_app/platform/instance_channel.hpp"
#include "quorvel_app/platform/portal_appearance.hpp"
#include "quorvel_app/platform/termination_signal.hpp"
#include "quorvel_app/platform/wake_watcher.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/work_queue.hpp"
#include "quorvel_app/shell_views/location_alert.hpp"
#include "quorvel_app/shell_views/main_menu_keys.hpp"
#include "quorvel_app/shell_views/window_registry.hpp"

namespace quorvel_app::app {

class QtDesktop final : public AppDesktop {
 public:
  // The queues are the ones the delegate runs on; the launcher is built with them too.
  QtDesktop(BundleLayout layout, AppLog& log, std::shared_ptr<MainQueue> mainQueue, WorkQueue& workQueue,
            Timers& timers, const Clock& clock);
  ~QtDesktop() override;

  platform::LockOutcome acquireLock(const std::string& dataFolder) override;
  platform::ForwardOutcome forward(const std::string& dataFolder,
                                   const std::vector<platform::InstanceRequest>& requests) override;
  void showStartupFailure(const std::string& message) override;
  void raiseStartupFailure() override;
  void watchTermination(std::function<void()> onTerminate) override;
  bool listenForInstances(const std::string& dataFolder,
                          std::function<void(const std::vector<platform::InstanceRequest>&)> onRequests) override;
  void watchWake(std::function<void()> onWake) override;
  void registerUrlHandler(const std::string& scheme) override;
  void forceAppearance(bool dark) override;
  void applyAppearance(Appearance setting) override;
  std::shared_ptr<HotkeyBackend> hotkeyBackend() override;
  std::shared_ptr<LauncherPort> makeLauncher(const LauncherContext& context) override;
  std::shared_ptr<WindowFactory> windowFactory() override;
  void windowsReady(WindowRouter& router, const LaunchOptions& options) override;
  std::unique_ptr<StatusItem> makeStatusItem(std::shared_ptr<MenuBarModel> model) override;
  void installMainMenu(const MainMenuModel& model, std::function<void()> onQuit) override;
  void showToast(const std::string& text) override;
  void showLocationAlert(std::function<void()> onQuit) override;
  void markOnboardingHotkeyTested() override;
  void openFolder(const std::string& path) override;
  void terminate() override;

 private:
  // The desktop turned light or dark: a launcher following it takes the new look at once.
  void desktopAppearanceChanged();

  BundleLayout layout_;
  AppLog& log_;
  std::shared_ptr<MainQueue> mainQueue_;
  WorkQueue& workQueue_;
  Timers& timers_;
  const Clock& clock_;
  std::unique_ptr<platform::TerminationWatcher> termination_;
  QPointer<QDialog> startupFailure_;  // while it shows
  std::unique_ptr<platform::InstanceChannelServer> channel_;
  std::unique_ptr<platform::WakeWatcher> wake_;
  std::shared_ptr<HotkeyBackend> hotkeys_;
  std::shared_ptr<shell_views::WindowRegistry> windows_;
  std::unique_ptr<shell_views::MainMenuKeys> mainMenu_;
  shell_views::LocationAlert locationAlert_;
  std::optional<bool> forcedDark_;
  QPalette systemPalette_;  // the desktop's own, before the theme replaced it
  std::unique_ptr<platform::PortalAppearance> portal_;
  std::weak_ptr<LauncherPort> launcher_;
  std::unique_ptr<kit::ToastPanel> toastPanel_;
};

}  // namespace quorvel_app::app
