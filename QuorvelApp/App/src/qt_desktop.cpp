/*
 * Gives the application its Qt side: windows, launcher, tray, hotkeys, URL handler, appearance,
 * and the watching of wake and termination. The constructor fills the window registry, but the
 * settings-side windows get their router and options only when windowsReady attaches them. A
 * change of the desktop's appearance recomputes the look, sets the shared theme on the application
 * and then tells the launcher. SIGTERM arrives here blocked by main; forward lifts the block, and
 * showStartupFailure sets it again before it watches the signal.
 */
#include "quorvel_app/app/qt_desktop.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include "quorvel_app/kit/confirmation.hpp"
#include "quorvel_app/kit/metrics.hpp"
#include "quorvel_app/kit/theme.hpp"
#include "quorvel_app/platform/bus_input_source_switcher.hpp"
#include "quorvel_app/platform/data_folder.hpp"
#include "quorvel_app/platform/qt_sound_player.hpp"
#include "quorvel_app/platform/url_handler_entry.hpp"
#include "quorvel_app/platform/x11_hotkey_backend.hpp"
#include "quorvel_app/platform/xdg_login_item.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "quorvel_app/shell/texts.hpp"
#include "quorvel_app/shell_views/application_windows.hpp"
#include "quorvel_app/shell_views/tray_menu.hpp"
#include "wiring.hpp"

namespace quorvel_app::app {
namespace {

// Adapts the tray menu to the interface the application uses, so a menu rebuild asked for there
// reaches the tray.
class TrayStatusItem final : public StatusItem {
 public:
  TrayStatusItem(std::shared_ptr<MenuBarModel> model, const QString& iconPath)
      : tray_(std::move(model), iconPath, QString::fromStdString(Copy::appName())) {}
  void rebuildMenu() override { tray_.rebuildMenu(); }

 private:
  shell_views::TrayMenu tray_;
};

// The autostart entry starts the default data folder's instance: a start on another folder leaves it alone.
std::optional<std::string> loginItemRefusal() {
  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
  const auto options = LaunchOptions::parse(arguments);
  // Both the mode and the data folder option enter the test. nullopt means the login item may be
  // changed; otherwise the text returned is the reason it may not.
  if (platform::isDefaultDataFolder(std::string(AppMode::text(AppMode::current())), options.dataDir))
    return std::nullopt;
  return std::string(texts::loginItemOtherDataFolder);
}

}  // namespace

// The palette is saved here, before applyAppearance first sets the application's own. Read later,
// it would give back the look this program chose and not the one the desktop gave Qt.
QtDesktop::QtDesktop(BundleLayout layout, AppLog& log, std::shared_ptr<MainQueue> mainQueue, WorkQueue& workQueue,
                     Timers& timers, const Clock& clock)
    : layout_(std::move(layout)),
      log_(log),
      mainQueue_(std::move(mainQueue)),
      workQueue_(workQueue),
      timers_(timers),
      clock_(clock),
      windows_(std::make_shared<shell_views::WindowRegistry>()),
      systemPalette_(QApplication::palette()),
      portal_(std::make_unique<platform::PortalAppearance>([this] { desktopAppearanceChanged(); })) {
  windows_->setHideApplication(shell_views::hideApplicationWindows);
  registerWindows(WindowParts{
      .registry = *windows_,
      .log = log_,
      .mainQueue = mainQueue_,
      .workQueue = workQueue_,
      .timers = timers_,
      .clock = clock_,
      .loginItem = std::make_shared<platform::XdgLoginItem>(
          platform::XdgLoginItem::defaultEntryPath(AppMode::isDev()), Copy::appName(),
          std::vector<std::string>{QApplication::applicationFilePath().toStdString()}, loginItemRefusal()),
  });
}

QtDesktop::~QtDesktop() = default;

platform::LockOutcome QtDesktop::acquireLock(const std::string& dataFolder) {
  return platform::acquireInstanceLock(dataFolder);
}

platform::ForwardOutcome QtDesktop::forward(const std::string& dataFolder,
                                            const std::vector<platform::InstanceRequest>& requests) {
  // Main blocked SIGTERM and no watcher reads it here, so without this a termination request would
  // stay pending for as long as the forwarding waits. Unblocked, the signal can end the process in
  // the ordinary way.
  platform::unblockTerminationSignal();
  return platform::forwardToRunningInstance(dataFolder, requests);
}

void QtDesktop::showStartupFailure(const std::string& message) {
  // On a platform without a screen nobody could read it or close it: the log line stands alone there.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  kit::Confirmation box(QString::fromStdString(Copy::startupFailedTitle()), QString::fromStdString(message));
  box.setWindowModality(Qt::ApplicationModal);
  kit::identify(&box, "startup.failure");
  // The text is passed with its length because a string view promises no terminating zero.
  QPushButton* quit = box.addButton(
      QString::fromUtf8(texts::startupFailureQuit.data(), static_cast<qsizetype>(texts::startupFailureQuit.size())),
      kit::Confirmation::Role::primary, "startup.quit");
  box.setDefaultButton(quit);
  // Nothing has started that SIGTERM would have to end in order: it closes the window as 退出 does. The watcher of
  // the running app, when start-up got that far, goes first, and a start that waited for another instance waited
  // with the signal unblocked.
  termination_.reset();
  platform::blockTerminationSignal();
  // Declared after the box, so it is destroyed before it and its callback cannot reach a box that
  // is gone.
  platform::TerminationWatcher ending([this, &box] {
    log_.info("SIGTERM received");
    box.done(QDialog::Rejected);
  });
  startupFailure_ = &box;
  // Runs an event loop of its own, so the SIGTERM callback and raiseStartupFailure can act on the
  // box before this call returns.
  box.exec();
}

void QtDesktop::raiseStartupFailure() {
  // Offscreen and minimal platforms return from showStartupFailure before a box is recorded, so
  // there is nothing to raise there.
  if (!startupFailure_) return;
  startupFailure_->raise();
  startupFailure_->activateWindow();
}

void QtDesktop::watchTermination(std::function<void()> onTerminate) {
  termination_ = std::make_unique<platform::TerminationWatcher>(std::move(onTerminate));
  // A watcher that could not be set up is logged but does not stop the start.
  if (!termination_->isWatching()) log_.warn("SIGTERM cannot be watched");
}

void QtDesktop::watchWake(std::function<void()> onWake) {
  wake_ = std::make_unique<platform::WakeWatcher>(std::move(onWake));
}

bool QtDesktop::listenForInstances(const std::string& dataFolder,
                                   std::function<void(const std::vector<platform::InstanceRequest>&)> onRequests) {
  channel_ = std::make_unique<platform::InstanceChannelServer>(std::move(onRequests));
  // The server is kept in channel_ because it has to go on answering after this call; the result
  // tells the caller whether listening began.
  return channel_->listen(dataFolder);
}

void QtDesktop::registerUrlHandler(const std::string& scheme) {
  const platform::UrlHandlerEntry entry{
      .scheme = scheme, .appName = Copy::appName(), .executable = QApplication::applicationFilePath().toStdString()};
  // The entry has to be installed before it can be made the default, so a failure here ends the
  // registration and no background task is queued.
  if (auto installed = entry.install(); !installed) {
    log_.warn("url handler not registered: " + installed.error());
    return;
  }
  // xdg-mime may take a while (it asks the desktop): off the main thread.
  workQueue_.run(WorkPriority::utility, [entry, &log = log_, main = mainQueue_] {
    auto made = platform::makeDefaultHandler(entry);
    // The task holds its own copy of the entry and a share of the main queue, and does not capture
    // this object. Its warning is posted back so that it is logged from the main queue and not
    // from the worker.
    if (!made) main->post([&log, error = made.error()] { log.warn("url handler not made the default: " + error); });
  });
}

// Only stores the choice; the look changes at the next applyAppearance.
void QtDesktop::forceAppearance(bool dark) { forcedDark_ = dark; }

void QtDesktop::applyAppearance(Appearance) {
  using kit::Appearance;
  // The appearance setting is the launcher's alone (its panel styles itself); the windows follow the desktop: the
  // portal's preference while it states one, else the palette the desktop gave Qt, or the look forced for the whole
  // application.
  const std::optional<bool> desktopDark = portal_->prefersDark();
  // The first source with an answer wins, and an answer of false counts as one. A forced light
  // look stays light on a dark desktop; with nothing forced and no portal preference, the saved
  // palette decides.
  const Appearance look = forcedDark_   ? (*forcedDark_ ? Appearance::dark : Appearance::light)
                          : desktopDark ? (*desktopDark ? Appearance::dark : Appearance::light)
                                        : kit::appearanceFor("system", systemPalette_);
  auto& theme = kit::Theme::shared();
  theme.setAppearance(look);
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) theme.applyTo(*application);
}

void QtDesktop::desktopAppearanceChanged() {
  // applyAppearance ignores its argument and works out the look afresh, so a forced look also
  // survives a change of the desktop.
  applyAppearance(quorvel_app::Appearance::system);
  // The launcher's "system" look reads the application's palette, just set.
  if (auto launcher = launcher_.lock()) launcher->applyAppearance();
}

std::shared_ptr<HotkeyBackend> QtDesktop::hotkeyBackend() {
  // Created on first use and then shared, so each caller gets the same backend.
  if (!hotkeys_) hotkeys_ = std::make_shared<platform::X11HotkeyBackend>();
  return hotkeys_;
}

std::shared_ptr<LauncherPort> QtDesktop::makeLauncher(const LauncherContext& context) {
  auto launcher = buildLauncher(LauncherParts{
      .context = context,
      .log = log_,
      .mainQueue = mainQueue_,
      .workQueue = workQueue_,
      .timers = timers_,
      .clock = clock_,
      .sounds = std::make_shared<platform::QtSoundPlayer>(layout_.resourcesDir + "/sounds", log_),
      .inputSources = std::make_shared<platform::BusInputSourceSwitcher>(mainQueue_, PerfLog::shared(), log_),
  });
  // Kept as a weak reference: the caller owns the launcher, and an appearance change after it has
  // gone finds nothing to update.
  launcher_ = launcher;
  return launcher;
}

std::shared_ptr<WindowFactory> QtDesktop::windowFactory() { return windows_; }

void QtDesktop::windowsReady(WindowRouter& router, const LaunchOptions& options) {
  // The constructor filled this holder through registerWindows and main empties it at the end,
  // hence the test.
  if (auto& host = windowsHost()) host->attach(router, options);
}

std::unique_ptr<StatusItem> QtDesktop::makeStatusItem(std::shared_ptr<MenuBarModel> model) {
  // Null tells the caller that the desktop has no tray, so it must cope without a status item.
  if (!shell_views::TrayMenu::trayAvailable()) return nullptr;
  const QString icon = QString::fromStdString(layout_.resourcesDir + "/icons/tray.svg");
  return std::make_unique<TrayStatusItem>(std::move(model), icon);
}

void QtDesktop::installMainMenu(const MainMenuModel& model, std::function<void()> onQuit) {
  mainMenu_ = std::make_unique<shell_views::MainMenuKeys>(model, [onQuit = std::move(onQuit)](MainMenuAction action) {
    // Quit is the one action handled here; other menu actions arriving through this callback have
    // no effect.
    if (action == MainMenuAction::quit && onQuit) onQuit();
  });
}

void QtDesktop::showToast(const std::string& text) {
  // Built at the first toast and reused, so a later text goes to the same panel.
  if (!toastPanel_) toastPanel_ = std::make_unique<kit::ToastPanel>(timers_);
  toastPanel_->show(QString::fromStdString(text));
}

void QtDesktop::showLocationAlert(std::function<void()> onQuit) { locationAlert_.show(std::move(onQuit)); }

void QtDesktop::markOnboardingHotkeyTested() { windows_->onboardingHotkeyPressed(); }

void QtDesktop::openFolder(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

// The delegate has let every window ask before this, so the loop ends without asking the windows again.
void QtDesktop::terminate() { QCoreApplication::exit(0); }

}  // namespace quorvel_app::app
