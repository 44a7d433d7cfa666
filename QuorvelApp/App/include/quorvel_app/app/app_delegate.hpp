#pragma once
// The application's delegate: owns every long-lived object of the front end, runs start-up once, and reacts to
// what happens while the app runs (engine events, hot-key presses, URLs, reopening, termination). Plain C++ over
// the desktop interface, so the whole sequence is tested headless. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/app/app_desktop.hpp"
#include "quorvel_app/app/services_provider.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/clock.hpp"
#include "quorvel_app/shell/engine.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_app/shell/engine_info.hpp"
#include "quorvel_app/shell/hotkey_center.hpp"
#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/main_queue.hpp"
#include "quorvel_app/shell/menu_bar_model.hpp"
#include "quorvel_app/shell/notifications.hpp"
#include "quorvel_app/shell/perf_log.hpp"
#include "quorvel_app/shell/settings.hpp"
#include "quorvel_app/shell/window_router.hpp"
#include "quorvel_app/shell/work_queue.hpp"

namespace quorvel_app::app {

// ⌃⌥⌘Y, the hot key of `--test-hotkey`.
inline constexpr HotkeySpec kTestHotkey{16, 0x1900};

struct AppEnvironment {
  std::vector<std::string> arguments;     // without the program path
  std::optional<std::string> bundlePath;  // the folder holding Contents/
  std::string resourcesDir;               // empty when the bundle has none
  std::optional<std::string> computerName;
  // Tests only (QUORVEL_TEST_HOLD_BEFORE_LISTENING, honoured in the development mode): a start that holds the lock
  // waits until this file exists before it listens for later starts, so that a test can place a later start there.
  std::optional<std::string> holdBeforeListening;
};

struct AppDependencies {
  AppDesktop& desktop;
  EngineFunctions engineFunctions;
  std::shared_ptr<MainQueue> mainQueue;
  WorkQueue& workQueue;
  Timers& timers;
  const Clock& clock;
  AppLog& log;
  PerfLog& perf;
  NotificationCenter& notifications;
};

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  AppDelegate(AppEnvironment environment, AppDependencies dependencies);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The start-up sequence. Answers the exit status when the process must end now (the engine is closed by
  // then), nothing when the app runs on.
  std::optional<int> start();

  // URLs the desktop delivered (program arguments of this or a later start).
  void openURLs(const std::vector<std::string>& urls);
  // The program was started again without anything to do.
  void handleReopen();
  void hotkeyPressed();
  void handleEngineEvent(const EngineEvent& event);
  void registerHotkey(const HotkeySpec& spec);
  void applySettingsHotkey();
  void refreshAccountStatus();
  // "SIGTERM received", then the quit; a second one while the quit's own close prompt is up quits at once.
  void terminationRequested();
  // The quit: windows holding unsaved work ask first (their answer goes on with the quit), then the event loop
  // ends and willTerminate runs.
  void requestQuit();
  // The orderly end: "terminating", hot key off, log detached, engine closed. Runs once.
  void willTerminate();

  bool isReady() const { return launcher_ && router_ && engine_; }
  const LaunchOptions& options() const { return options_; }
  const std::shared_ptr<Engine>& engine() const { return engine_; }
  const std::optional<Settings>& settings() const { return settings_; }
  const std::shared_ptr<WindowRouter>& router() const { return router_; }
  const std::shared_ptr<LauncherPort>& launcher() const { return launcher_; }
  const std::shared_ptr<MenuBarModel>& menuBar() const { return menuBar_; }
  bool hasStatusItem() const { return statusItem_ != nullptr; }
  bool hotkeyRegistered() const { return hotkeyRegistered_; }
  const std::optional<HotkeySpec>& registeredHotkey() const { return registeredHotkey_; }
  ServicesProvider& services() { return services_; }

 private:
  bool devMode() const;
  // Engine threads never outlive main: every exit after the open goes through here.
  void closeEngine();
  std::optional<int> openEngine();
  // A start that fails while it holds the folder's lock: its window shows `message`, and later starts of the
  // folder, which cannot take the lock before this one ends, reach it and bring that window to the front. The
  // exit status.
  int failHoldingTheLock(const std::string& message);
  // Another process holds the folder's lock: this start's requests go to it; the exit status.
  int handOver();
  void holdBeforeListening() const;
  void wireRouter();
  void recordReady(std::uint64_t t1, std::uint64_t t2);
  void createMenuBar();
  void setMenuBarVisible(bool visible);
  void rebuildMenu();
  void runDevAids();
  void showFirstWindow();
  void watchWake();
  void scheduleDeferredWork();
  void listenForLaterStarts();
  void showLauncherFromUser(bool playSound);
  void refreshIfVisible();
  std::optional<std::string> addServicePaths(const std::vector<std::string>& paths);
  void checkLocation();
  void applyURL(const std::string& url);

  AppEnvironment environment_;
  AppDependencies deps_;
  LaunchOptions options_;
  std::string dataFolder_;
  std::shared_ptr<Engine> engine_;
  std::optional<EngineInfo> info_;
  std::optional<Settings> settings_;
  std::shared_ptr<LauncherPort> launcher_;
  std::unique_ptr<HotKeyCenter> hotKeys_;
  std::shared_ptr<MenuBarModel> menuBar_;
  std::unique_ptr<StatusItem> statusItem_;
  std::shared_ptr<WindowRouter> router_;
  ServicesProvider services_;
  std::optional<HotkeySpec> registeredHotkey_;
  bool hotkeyRegistered_ = false;
  bool terminated_ = false;
  bool trayMissingLogged_ = false;
};

}  // namespace quorvel_app::app
