#include "quorvel_app/app/qt_desktop.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/platform/qt_sound_player.hpp"
#include "quorvel_app/platform/url_handler_entry.hpp"
#include "quorvel_app/platform/x11_hotkey_backend.hpp"
#include "quorvel_app/platform/xdg_login_item.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell_views/main_menu_bar.hpp"
#include "quorvel_app/shell_views/tray_menu.hpp"
#include "wiring.hpp"

namespace quorvel_app::app {
namespace {

class TrayStatusItem final : public StatusItem {
 public:
  TrayStatusItem(std::shared_ptr<MenuBarModel> model, const QString& iconPath)
      : tray_(std::move(model), iconPath, QString::fromStdString(Copy::appName())) {}
  void rebuildMenu() override { tray_.rebuildMenu(); }

 private:
  shell_views::TrayMenu tray_;
};

}  // namespace

QtDesktop::QtDesktop(BundleLayout layout, AppLog& log, std::shared_ptr<MainQueue> mainQueue, WorkQueue& workQueue,
                     Timers& timers, const Clock& clock)
    : layout_(std::move(layout)),
      log_(log),
      mainQueue_(std::move(mainQueue)),
      workQueue_(workQueue),
      timers_(timers),
      clock_(clock),
      windows_(std::make_shared<shell_views::WindowRegistry>()),
      systemPalette_(QApplication::palette()) {
  windows_->setHideApplication([] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) window->hide();
    }
  });
  registerWindows(WindowParts{
      .registry = *windows_,
      .log = log_,
      .mainQueue = mainQueue_,
      .workQueue = workQueue_,
      .timers = timers_,
      .clock = clock_,
      .loginItem = std::make_shared<platform::XdgLoginItem>(
          platform::XdgLoginItem::defaultEntryPath(AppMode::isDev()), Copy::appName(),
          std::vector<std::string>{QApplication::applicationFilePath().toStdString()}),
  });
}

QtDesktop::~QtDesktop() = default;

platform::LockOutcome QtDesktop::acquireLock(const std::string& dataFolder) {
  return platform::acquireInstanceLock(dataFolder);
}

platform::ForwardOutcome QtDesktop::forward(const std::string& dataFolder,
                                            const std::vector<platform::InstanceRequest>& requests) {
  return platform::forwardToRunningInstance(dataFolder, requests);
}

void QtDesktop::watchTermination(std::function<void()> onTerminate) {
  termination_ = std::make_unique<platform::TerminationWatcher>(std::move(onTerminate));
  if (!termination_->isWatching()) log_.warn("SIGTERM cannot be watched");
}

void QtDesktop::watchWake(std::function<void()> onWake) {
  wake_ = std::make_unique<platform::WakeWatcher>(std::move(onWake));
}

bool QtDesktop::listenForInstances(const std::string& dataFolder,
                                   std::function<void(const std::vector<platform::InstanceRequest>&)> onRequests) {
  channel_ = std::make_unique<platform::InstanceChannelServer>(std::move(onRequests));
  return channel_->listen(dataFolder);
}

void QtDesktop::registerUrlHandler(const std::string& scheme, const std::optional<std::string>& dataDir) {
  const platform::UrlHandlerEntry entry{.scheme = scheme,
                                        .appName = Copy::appName(),
                                        .executable = QApplication::applicationFilePath().toStdString(),
                                        .dataDir = dataDir};
  if (auto installed = entry.install(); !installed) log_.warn("url handler not registered: " + installed.error());
}

void QtDesktop::forceAppearance(bool dark) { forcedDark_ = dark; }

void QtDesktop::applyAppearance(Appearance) {
  using kit::Appearance;
  // The appearance setting is the launcher's alone (its panel styles itself); the windows follow the desktop,
  // or the look forced for the whole application.
  const Appearance look = forcedDark_ ? (*forcedDark_ ? Appearance::dark : Appearance::light)
                                      : kit::appearanceFor("system", systemPalette_);
  auto& theme = kit::Theme::shared();
  theme.setAppearance(look);
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) theme.applyTo(*application);
}

std::shared_ptr<HotkeyBackend> QtDesktop::hotkeyBackend() {
  if (!hotkeys_) hotkeys_ = std::make_shared<platform::X11HotkeyBackend>();
  return hotkeys_;
}

std::shared_ptr<LauncherPort> QtDesktop::makeLauncher(const LauncherContext& context) {
  return buildLauncher(LauncherParts{
      .context = context,
      .log = log_,
      .mainQueue = mainQueue_,
      .workQueue = workQueue_,
      .timers = timers_,
      .clock = clock_,
      .sounds = std::make_shared<platform::QtSoundPlayer>(layout_.resourcesDir + "/sounds", log_),
      .inputSources = std::make_shared<platform::NoInputSourceSwitcher>(),
  });
}

std::shared_ptr<WindowFactory> QtDesktop::windowFactory() { return windows_; }

void QtDesktop::windowsReady(WindowRouter& router, const LaunchOptions& options) {
  if (auto& host = windowsHost()) host->attach(router, options);
}

std::unique_ptr<StatusItem> QtDesktop::makeStatusItem(std::shared_ptr<MenuBarModel> model) {
  if (!shell_views::TrayMenu::trayAvailable()) return nullptr;
  const QString icon = QString::fromStdString(layout_.resourcesDir + "/icons/tray.svg");
  return std::make_unique<TrayStatusItem>(std::move(model), icon);
}

void QtDesktop::installMainMenu(const MainMenuModel& model) { mainMenu_ = shell_views::buildMainMenuBar(model); }

void QtDesktop::showToast(const std::string& text) {
  if (!toastPanel_) toastPanel_ = std::make_unique<kit::ToastPanel>(timers_);
  toastPanel_->show(QString::fromStdString(text));
}

void QtDesktop::showLocationAlert(std::function<void()> onQuit) { locationAlert_.show(std::move(onQuit)); }

void QtDesktop::markOnboardingHotkeyTested() { windows_->onboardingHotkeyPressed(); }

void QtDesktop::openFolder(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtDesktop::terminate() { QCoreApplication::quit(); }

}  // namespace quorvel_app::app
