// The start-up sequence. The single-instance lock comes before the engine opens, so a second start never opens
// the engine of a folder that another instance is using: it hands its URLs (or a reopen) to that instance and
// ends. A failure after the engine opened closes the engine before the exit status goes back to main.
#include <chrono>
#include <filesystem>
#include <thread>

#include "option_names.hpp"
#include "quorvel_app/app/app_delegate.hpp"
#include "quorvel_app/app/bundle_location.hpp"
#include "quorvel_app/platform/data_folder.hpp"
#include "quorvel_app/platform/instance_message.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/key_names.hpp"
#include "quorvel_app/shell/main_menu.hpp"
#include "quorvel_app/shell/typed_calls.hpp"
#include "quorvel_app/shell/url_route.hpp"
#include "wiring.hpp"

namespace quorvel_app::app {
namespace {
// The user's sentence and the log's word for a data folder that cannot carry the lock.
std::pair<std::string, std::string> lockFailure(platform::LockOutcome outcome, const std::string& folder) {
  switch (outcome) {
    case platform::LockOutcome::denied: return {Copy::dataFolderDenied(folder), "permission denied"};
    case platform::LockOutcome::noSpace: return {Copy::dataFolderFull(folder), "no space left"};
    default: return {Copy::dataFolderUnusable(folder), "not a writable folder"};
  }
}

// Nanoseconds to milliseconds, so 2,500,000 apart gives 2.5. The subtraction is unsigned: `from`
// must not be later than `to`, or the result wraps to a huge number.
double msBetween(std::uint64_t from, std::uint64_t to) { return static_cast<double>(to - from) / 1'000'000.0; }
}  // namespace

// Only stores and parses; nothing is opened before start(). The initializers of options_ and
// services_ read the members environment_ and deps_, not the moved-from parameters, so those two
// members must be declared first.
AppDelegate::AppDelegate(AppEnvironment environment, AppDependencies dependencies)
    : environment_(std::move(environment)),
      deps_(std::move(dependencies)),
      options_(LaunchOptions::parse(environment_.arguments)),
      services_(deps_.log) {}

// Covers an end without a call from the event loop; after an earlier willTerminate, or when no
// engine was opened, this does nothing.
AppDelegate::~AppDelegate() { willTerminate(); }

bool AppDelegate::devMode() const { return AppMode::isDev(); }

// A number is the exit status for a process that must end: 0 after a delivered hand-over, 1 after
// a failure. Nothing means the app is up and the event loop can run. The delegate must already be
// owned by a shared_ptr, because the callbacks made here take weak_from_this() and would silently
// do nothing without an owner.
std::optional<int> AppDelegate::start() {
  const std::uint64_t t1 = deps_.clock.uptimeNs();
  if (devMode() && options_.debugAppearance) deps_.desktop.forceAppearance(*options_.debugAppearance == "dark");
  deps_.perf.setPath(options_.perfLog);

  const std::string mode(AppMode::text(AppMode::current()));
  dataFolder_ = platform::resolveDataFolder(mode, options_.dataDir);
  const platform::LockOutcome lock = deps_.desktop.acquireLock(dataFolder_);
  // Tested before the failures, since a held lock is the normal case of a second start and has its
  // own path.
  if (lock == platform::LockOutcome::held) return handOver();
  if (lock != platform::LockOutcome::acquired) {
    const auto [message, reason] = lockFailure(lock, dataFolder_);
    deps_.log.error("data folder unavailable: " + reason + ", exiting");
    // Shown directly and not through failHoldingTheLock: this process has no lock, so there is no
    // folder for which it could answer later starts.
    deps_.desktop.showStartupFailure(message);
    return 1;
  }

  if (auto failed = openEngine()) return failed;
  const std::uint64_t t2 = deps_.clock.uptimeNs();
  deps_.log.setEngine(engine_);
  deps_.desktop.watchTermination([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->terminationRequested();
  });

  auto loaded = calls::settingsGet(*engine_);
  if (!loaded) {
    deps_.log.error("settings unavailable, exiting");
    // The engine closes before the failure window opens, because that window can stay up for a
    // long time; the error text lives in `loaded` and outlasts the engine.
    closeEngine();
    return failHoldingTheLock(loaded.error().message);
  }
  settings_ = *loaded;
  deps_.desktop.applyAppearance(settings_->appearance);

  router_ = std::make_shared<WindowRouter>(engine_, *deps_.mainQueue);
  router_->setWorkQueue(&deps_.workQueue);
  router_->setFactory(deps_.desktop.windowFactory());
  deps_.desktop.windowsReady(*router_, options_);
  // The launcher keeps a plain pointer into settings_. From here on settings_ may be assigned to
  // but not emptied while the launcher lives.
  launcher_ = deps_.desktop.makeLauncher(LauncherContext{engine_, &*settings_, router_});
  wireRouter();
  // The settings-side windows take the open engine now; the automatic update check (15 s, daily) is theirs.
  if (auto& host = windowsHost()) host->attach(*router_, options_);
  // With a catalog that needs recovery the launcher starts with its commands off; onRecovered, set
  // in wireRouter, turns them on again.
  launcher_->setCommandsUnavailable(info_->needsRecovery());
  launcher_->clearUnavailableNotice();
  // Attached once the router and the launcher exist, so an event finds something to act on.
  // menuBar_ is created further down, which is why handleEngineEvent checks for it.
  engine_->setOnEvent([weak = weak_from_this()](const EngineEvent& event) {
    if (auto self = weak.lock()) self->handleEngineEvent(event);
  });

  recordReady(t1, t2);
  deps_.desktop.installMainMenu(mainMenuModel(), [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->requestQuit();
  });
  deps_.log.info(std::string("sync available: ") + (info_->syncAvailable.value_or(false) ? "true" : "false"));
  deps_.log.info("ready, version " + engine_->version());

  const HotkeySpec hotkey = options_.testHotkey ? kTestHotkey : settings_->hotkey;
  registerHotkey(hotkey);
  createMenuBar();
  refreshAccountStatus();
  // registerHotkey ran before the menu model existed and could not write its result there, so the
  // text and the outcome are copied in here.
  menuBar_->hotkeyText = KeyNames::hotkeyText(hotkey);
  menuBar_->hotkeyRegistered = hotkeyRegistered_;
  rebuildMenu();
  setMenuBarVisible(settings_->showMenuBarIcon);

  services_.open = [weak = weak_from_this()](const std::vector<std::string>& paths) -> std::optional<std::string> {
    auto self = weak.lock();
    return self ? self->addServicePaths(paths) : std::nullopt;
  };
  if (devMode() && environment_.holdBeforeListening) holdBeforeListening();
  // Listening starts this late because a forwarded URL or reopen needs the router, the launcher
  // and the menu model.
  listenForLaterStarts();

  if (devMode()) runDevAids();
  showFirstWindow();
  watchWake();
  scheduleDeferredWork();
  return std::nullopt;
}

// Runs in the second process, which opened no engine. Status 0 is returned just for a delivered
// request; an unanswered lock also gets a window, as no other instance is there to tell the user,
// while a refusal is only logged.
int AppDelegate::handOver() {
  deps_.log.info("another instance is running, exiting");
  const auto requests = platform::requestsFromArguments(environment_.arguments, optionTakesValue);
  switch (deps_.desktop.forward(dataFolder_, requests)) {
    case platform::ForwardOutcome::delivered: return 0;
    case platform::ForwardOutcome::noInstance:
      // Nothing listened for the folder in all that time: whatever holds the lock is not an instance of the app.
      deps_.log.error("data folder locked by a program that does not answer, exiting");
      deps_.desktop.showStartupFailure(Copy::dataFolderInUse(dataFolder_));
      return 1;
    case platform::ForwardOutcome::refused: break;
  }
  // What this start was asked to do did not happen: the caller learns it from the status.
  deps_.log.error("running instance not reached, its request was not taken");
  return 1;
}

// A later start that meets the lock without a socket waits for the socket: tests keep this start there for as long
// as they need, however fast it comes up.
void AppDelegate::holdBeforeListening() const {
  const std::string& release = *environment_.holdBeforeListening;
  deps_.log.info("held before listening for later starts until " + release + " exists");
  // With the error_code form a failed check counts as "not there yet" and the loop goes on, where
  // the other overload would throw. The loop blocks the calling thread and looks every 10 ms.
  std::error_code ec;
  while (!std::filesystem::exists(release, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// On success engine_ and info_ are both set and nothing is returned. On failure engine_ is empty,
// the failure window has already been shown and the result is the exit status for start() to pass
// on.
std::optional<int> AppDelegate::openEngine() {
  EngineOpenConfig config;
  config.mode = std::string(AppMode::text(AppMode::current()));
  config.dataDir = options_.dataDir;
  config.noOpen = options_.noOpen;
  config.resourcesDir = environment_.resourcesDir;
  config.alfredDir = options_.alfredDir;
  if (environment_.bundlePath) config.syncHelper = env::syncHelperPath(*environment_.bundlePath);
  config.syncServer = options_.syncServer;
  config.computerName = environment_.computerName;

  auto opened = Engine::open(config, deps_.engineFunctions, deps_.mainQueue);
  if (!opened) {
    deps_.log.error("engine open failed: " + opened.error().text());
    return failHoldingTheLock(opened.error().message);
  }
  engine_ = *opened;
  auto info = calls::engineInfo(*engine_);
  if (!info) {
    deps_.log.error("engine open failed: " + info.error().text());
    // The engine did open, so it must be closed before the failure window waits. The log has not
    // been given the engine yet, so there is nothing to detach first.
    engine_->close();
    engine_.reset();
    return failHoldingTheLock(info.error().message);
  }
  info_ = *info;
  return std::nullopt;
}

// This process still holds the lock, so a later start will try to reach it instead of opening the
// folder. The channel is therefore set up before the window, whose call returns only when it is
// closed. A channel that fails is just logged, and the window still shows.
int AppDelegate::failHoldingTheLock(const std::string& message) {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // Whatever a later start asked for, this instance cannot do it: the reason it shows is the answer.
  const bool listening =
      deps_.desktop.listenForInstances(dataFolder_, [weak](const std::vector<platform::InstanceRequest>&) {
        auto self = weak.lock();
        if (!self) return;
        self->deps_.log.info("later start while start-up failed, failure window raised");
        self->deps_.desktop.raiseStartupFailure();
      });
  if (!listening) deps_.log.warn("instance channel unavailable");
  deps_.desktop.showStartupFailure(message);
  return 1;
}

// The delegate owns the router and the router keeps these callbacks; a strong pointer in them
// would form a cycle and neither object would be destroyed.
void AppDelegate::wireRouter() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  router_->onCommandSaved = [weak](const std::string& alias) {
    if (auto self = weak.lock()) self->deps_.desktop.showToast(Copy::commandSaved(alias));
  };
  router_->onReviewApplied = [weak](std::int64_t count) {
    if (auto self = weak.lock()) self->deps_.desktop.showToast(Copy::reviewApplied(count));
  };
  router_->onRecovered = [weak](std::int64_t count) {
    auto self = weak.lock();
    if (!self) return;
    if (self->launcher_) {
      self->launcher_->setCommandsUnavailable(false);
      self->launcher_->clearUnavailableNotice();
    }
    self->deps_.desktop.showToast(Copy::commandsRecovered(count));
  };
}

// Splits the time from launch to ready into three parts that add up. With launch at 0 ms, t1 at
// 40, t2 at 140 and t3 at 200, ready is 200, made of pre_launch_ms 40, engine_ms 100 and ui_ms 60.
// scan_ms stands apart from that sum.
void AppDelegate::recordReady(std::uint64_t t1, std::uint64_t t2) {
  double scanMs = 0;
  // The engine is asked for the scan time only when a perf log was requested; otherwise scanMs
  // stays 0.
  if (deps_.perf.path()) {
    if (auto status = calls::catalogStatus(*engine_)) scanMs = static_cast<double>(status->lastScanMs.value_or(0));
  }
  const std::uint64_t t3 = deps_.clock.uptimeNs();
  const std::uint64_t launch = deps_.perf.launchUptime();
  deps_.perf.record("ready", msBetween(launch, t3),
                    {{"scan_ms", scanMs},
                     {"pre_launch_ms", msBetween(launch, t1)},
                     {"engine_ms", msBetween(t1, t2)},
                     {"ui_ms", msBetween(t2, t3)}});
}

// The model is created even when the icon is to stay hidden: it keeps the state for a later status
// item, and handleReopen tells "hidden" from "not started" by it.
void AppDelegate::createMenuBar() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  MenuBarModel::Callbacks callbacks{
      .onShowLauncher =
          [weak] {
            if (auto self = weak.lock()) self->showLauncherFromUser(true);
          },
      .onOpenSettings =
          [weak] {
            if (auto self = weak.lock(); self && self->router_) self->router_->show(AppWindow::settings);
          },
      .onOpenManager =
          [weak] {
            if (auto self = weak.lock(); self && self->router_) self->router_->show(AppWindow::manager);
          },
      .onQuit =
          [weak] {
            if (auto self = weak.lock()) self->requestQuit();
          },
  };
  menuBar_ = MenuBarModel::create(engine_, std::move(callbacks), *deps_.mainQueue, deps_.workQueue, deps_.timers);
  menuBar_->onOpenAccount = [weak] {
    if (auto self = weak.lock(); self && self->router_) self->router_->show(AppWindow::account);
  };
  // Rebuilds after the model's own changes. Code in the delegate that writes the model's fields
  // directly calls rebuildMenu itself.
  menuBar_->onChanged = [weak] {
    if (auto self = weak.lock()) self->rebuildMenu();
  };
}

void AppDelegate::setMenuBarVisible(bool visible) {
  if (!visible) {
    // Destroying the item removes the icon; menuBar_ stays, so showing it again later loses no
    // state.
    statusItem_.reset();
    return;
  }
  // Every settings change comes through here, so an item that already exists is kept and not
  // created twice.
  if (statusItem_) return;
  statusItem_ = deps_.desktop.makeStatusItem(menuBar_);
  if (!statusItem_) {
    // Asked again on every settings change, in case a tray has appeared; said once.
    if (!trayMissingLogged_) deps_.log.info("no system tray, running without the menu-bar item");
    trayMissingLogged_ = true;
    return;
  }
  statusItem_->rebuildMenu();
}

// Without an item there is nothing to draw: the model holds the changes, and setMenuBarVisible
// fills a new item from it.
void AppDelegate::rebuildMenu() {
  if (statusItem_) statusItem_->rebuildMenu();
}

void AppDelegate::listenForLaterStarts() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  const bool listening =
      deps_.desktop.listenForInstances(dataFolder_, [weak](const std::vector<platform::InstanceRequest>& requests) {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& request : requests) {
          if (std::holds_alternative<platform::ReopenRequest>(request)) {
            self->handleReopen();
          } else {
            // Every request other than a reopen is taken as a URL; std::get would throw for a
            // third kind, so a new kind needs its own branch above.
            self->openURLs({std::get<platform::UrlRequest>(request).url});
          }
        }
      });
  if (!listening) deps_.log.warn("instance channel unavailable");
  // The desktop's entries start the app without --data-dir: only the default folder's instance writes them.
  if (platform::isDefaultDataFolder(std::string(AppMode::text(AppMode::current())), options_.dataDir)) {
    deps_.desktop.registerUrlHandler(std::string(urlScheme(AppMode::current())));
  } else {
    deps_.log.info("not the default data folder, desktop entries left alone");
  }
}

void AppDelegate::runDevAids() {
  if (!options_.debugDrop.empty() && router_) {
    // The launcher makes room for the review. If the review cannot open, the callback brings the
    // launcher back and puts the error message in it.
    launcher_->hide(false);
    router_->openReviewDroppedPaths(options_.debugDrop,
                                    [launcher = std::weak_ptr<LauncherPort>(launcher_)](const EngineError& error) {
                                      auto shown = launcher.lock();
                                      if (!shown) return;
                                      if (!shown->isVisible()) shown->show(false);
                                      shown->showInfo(error.message);
                                    });
  }
  if (options_.debugImport) {
    if (auto error = router_->openReviewImportFile(*options_.debugImport)) {
      deps_.log.warn("debug import failed: " + error->code);
    }
  }
}

// At most one window is chosen: recovery comes before onboarding, and onboarding before the
// launcher. With none of them due, the app waits unseen for the hot key, the menu or a request.
void AppDelegate::showFirstWindow() {
  if (info_->needsRecovery()) {
    router_->show(AppWindow::recovery);
    return;
  }
  // Resetting onboarding counts only together with an explicit data folder. With onboardingDone
  // true and resetOnboarding set but no dataDir, the result is false; with onboardingDone false
  // and testHotkey set it is false as well, unless that reset applies.
  const bool onboarding =
      (options_.resetOnboarding && options_.dataDir) || (!settings_->onboardingDone && !options_.testHotkey);
  if (onboarding) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Onboarding names the combination that was actually asked for, which is the test hot key when
    // that option is on.
    OnboardingRequest request{registeredHotkey_.value_or(settings_->hotkey), [weak] {
                                auto self = weak.lock();
                                if (!self) return;
                                if (self->router_) self->router_->closeWindow(AppWindow::onboarding);
                                // The launcher is shown in a later turn of the main queue, after
                                // this callback and the closing of the onboarding window have
                                // returned.
                                self->deps_.mainQueue->post([weak] {
                                  if (auto again = weak.lock()) again->showLauncherFromUser(false);
                                });
                              }};
    router_->show(AppWindow::onboarding, std::move(request));
    return;
  }
  if (options_.showOnStart) showLauncherFromUser(false);
}

// After a wake the engine's sync picks up again; nobody waits for the answer and a failure changes nothing.
void AppDelegate::watchWake() {
  // The watch lasts as long as the process, so it captures the engine weakly and not the delegate.
  // The work queue is captured by reference and must outlive the watch.
  deps_.desktop.watchWake([engine = std::weak_ptr<const Engine>(engine_), &work = deps_.workQueue] {
    work.run(WorkPriority::standard, [engine] {
      if (auto alive = engine.lock()) (void)calls::syncResumed(*alive);
    });
  });
}

void AppDelegate::scheduleDeferredWork() {
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  const auto urls = platform::urlArguments(environment_.arguments, optionTakesValue);
  // Posted so that warming up, the location check and the URLs run after start() has returned. The
  // URLs are copied into the job, and they come last, once the launcher has been warmed up.
  deps_.mainQueue->post([weak, urls] {
    auto self = weak.lock();
    if (!self) return;
    if (self->launcher_) self->launcher_->warmUp();
    self->checkLocation();
    // A URL the desktop passed to this very start.
    if (!urls.empty()) self->openURLs(urls);
  });
}

// A path such as "/Volumes/Quorvel/Quorvel.app" is classed as diskImage and brings up the alert;
// no path, or a fine one, ends the check silently. The log gets the kind of location but not the
// path.
void AppDelegate::checkLocation() {
  const auto path = locationPathToCheck(devMode(), options_.debugBundlePath, environment_.bundlePath);
  if (!path) return;
  const BundleLocation location = detectBundleLocation(*path);
  if (location == BundleLocation::fine) return;
  deps_.log.info("running from a temporary location: " + std::string(locationName(location)));
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  deps_.desktop.showLocationAlert([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (!self->devMode()) self->deps_.desktop.openFolder("/Applications");
    // Ends directly, without closeAllForQuit, so no window is asked first; willTerminate still
    // closes the engine.
    self->deps_.desktop.terminate();
  });
}

// Nothing is returned both when the review opened and when there was nothing to do, that is
// without a router or with an empty list; a text is the error message for the requester.
std::optional<std::string> AppDelegate::addServicePaths(const std::vector<std::string>& paths) {
  if (!router_ || paths.empty()) return std::nullopt;
  if (auto error = router_->openReview({{"paths", paths}, {"source", "services"}})) return error->message;
  return std::nullopt;
}

}  // namespace quorvel_app::app
