/*
 * Stands in for the desktop, launcher and services around an app delegate, so a test can start the
 * delegate and then play the outside world by hand. The doubles append a short text per recorded
 * call, so the order of a start can be compared as a list, and they store the callbacks they are
 * given for the test to invoke later. Outcomes such as the lock's are plain fields to set before
 * the start. The fixture owns these doubles, and its member order matters because some members
 * refer to earlier ones.
 */
#pragma once
// A delegate over the fake engine, a recording desktop, a manual main queue and a fake clock.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/app/app_delegate.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_hotkey_backend.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell/testing/recording_log_sink.hpp"

namespace quorvel_app::app::testing {

// Showing and hiding update `visible` as well as the list, so code that asks `isVisible()` gets an
// answer that fits the calls made so far.
class RecordingLauncher final : public LauncherPort {
 public:
  void show(bool playSound) override {
    record(playSound ? "show+sound" : "show");
    visible = true;
  }
  // The query becomes part of the text: "abc" records "show:abc", and an empty query records
  // "show:", which still differs from the plain "show". Pass a std::string, since a bare literal
  // converts to bool first and picks the other overload.
  void show(const std::string& query) override {
    record("show:" + query);
    visible = true;
  }
  void hide(bool playSound) override {
    record(playSound ? "hide+sound" : "hide");
    visible = false;
  }
  bool isVisible() const override { return visible; }
  void refreshResults() override { record("refresh"); }
  void applyAppearance() override { record("appearance"); }
  void showInfo(const std::string& message) override { record("info:" + message); }
  // Keeps just the latest value and leaves `calls` alone, so a test that compares the whole list
  // does not see this call.
  void setCommandsUnavailable(bool unavailable) override { commandsUnavailable = unavailable; }
  void clearUnavailableNotice() override { record("clearNotice"); }
  void warmUp() override { record("warmUp"); }

  void record(const std::string& call) { calls.push_back(call); }
  std::vector<std::string> calls;
  bool visible = false;
  bool commandsUnavailable = false;
};

class RecordingDesktop final : public AppDesktop {
 public:
  explicit RecordingDesktop(const quorvel_app::testing::FakeEngine& engine) : engine_(engine) {}

  // The engine's state is sampled at the moment of the call. A later opening does not change
  // `engineOpenAtLock`, which lets a test tell whether the lock was asked for before the engine
  // was opened.
  platform::LockOutcome acquireLock(const std::string& dataFolder) override {
    steps.push_back("lock");
    lockedFolder = dataFolder;
    engineOpenAtLock = engine_.openConfig().has_value();
    return lockOutcome;
  }
  // The folder is ignored; the requests of the latest call replace the earlier ones.
  platform::ForwardOutcome forward(const std::string&, const std::vector<platform::InstanceRequest>& sent) override {
    steps.push_back("forward");
    forwarded = sent;
    return forwardOutcome;
  }
  void showStartupFailure(const std::string& message) override {
    steps.push_back("failure");
    startupFailures.push_back(message);
  }
  void raiseStartupFailure() override { steps.push_back("raiseFailure"); }
  // No signal handler is installed here. A test plays the signal by calling `terminateSignal`,
  // which is empty until this has run.
  void watchTermination(std::function<void()> onTerminate) override {
    steps.push_back("sigterm");
    terminateSignal = std::move(onTerminate);
  }
  // Listening succeeds every time. Calling `onRequests` with a list then plays requests arriving
  // from another instance.
  bool listenForInstances(const std::string&,
                          std::function<void(const std::vector<platform::InstanceRequest>&)> handler) override {
    steps.push_back("listen");
    onRequests = std::move(handler);
    return true;
  }
  void watchWake(std::function<void()> onWake) override {
    steps.push_back("wake");
    wake = std::move(onWake);
  }
  void registerUrlHandler(const std::string& scheme) override { steps.push_back("urlHandler:" + scheme); }
  void forceAppearance(bool dark) override { steps.push_back(dark ? "appearance:dark" : "appearance:light"); }
  // Goes to its own list and not to `steps`, unlike `forceAppearance`, so the recorded start order
  // is unaffected by it.
  void applyAppearance(Appearance setting) override { appearances.push_back(setting); }
  std::shared_ptr<HotkeyBackend> hotkeyBackend() override { return hotkeys; }
  // Hands out the same launcher on every call. `launcherHadRouter` notes whether the context's
  // router was alive at that moment, which a check after the start could not show.
  std::shared_ptr<LauncherPort> makeLauncher(const LauncherContext& context) override {
    steps.push_back("launcher");
    launcherHadRouter = !context.router.expired();
    return launcher;
  }
  // Recorded as "router", while `windowsReady` records "windows"; expected step lists must use
  // these texts.
  std::shared_ptr<WindowFactory> windowFactory() override {
    steps.push_back("router");
    return windows;
  }
  void windowsReady(WindowRouter&, const LaunchOptions&) override { steps.push_back("windows"); }
  std::unique_ptr<StatusItem> makeStatusItem(std::shared_ptr<MenuBarModel> model) override;
  void installMainMenu(const MainMenuModel&, std::function<void()> onQuit) override {
    steps.push_back("mainMenu");
    mainMenuQuit = std::move(onQuit);
  }
  void showToast(const std::string& text) override { toasts.push_back(text); }
  // Counts the alerts and keeps the latest quit action, so a test can answer the alert by calling
  // `locationQuit`.
  void showLocationAlert(std::function<void()> onQuit) override {
    ++locationAlerts;
    locationQuit = std::move(onQuit);
  }
  void markOnboardingHotkeyTested() override { ++onboardingHotkeyTests; }
  void openFolder(const std::string& path) override { openedFolders.push_back(path); }
  void terminate() override { ++terminateCount; }

  // Read when the lock is asked for, so set it before the delegate starts; `forwardOutcome` works
  // the same way.
  platform::LockOutcome lockOutcome = platform::LockOutcome::acquired;
  bool trayAvailable = true;
  std::vector<std::string> steps;
  std::string lockedFolder;
  bool engineOpenAtLock = false;
  bool launcherHadRouter = false;
  std::vector<platform::InstanceRequest> forwarded;
  std::function<void()> terminateSignal;
  std::function<void()> wake;
  std::function<void(const std::vector<platform::InstanceRequest>&)> onRequests;
  // Shared ownership lets a test keep inspecting this double after the delegate has taken its own
  // reference; the launcher and the windows are held likewise.
  std::shared_ptr<quorvel_app::testing::FakeHotkeyBackend> hotkeys =
      std::make_shared<quorvel_app::testing::FakeHotkeyBackend>();
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  std::shared_ptr<quorvel_app::testing::FakeWindowFactory> windows =
      std::make_shared<quorvel_app::testing::FakeWindowFactory>();
  std::shared_ptr<MenuBarModel> statusModel;
  int statusItemsAlive = 0;
  int menuRebuilds = 0;
  std::vector<std::string> toasts;
  std::vector<Appearance> appearances;
  int locationAlerts = 0;
  std::function<void()> locationQuit;
  std::function<void()> mainMenuQuit;
  int onboardingHotkeyTests = 0;
  std::vector<std::string> openedFolders;
  int terminateCount = 0;
  std::vector<std::string> startupFailures;
  platform::ForwardOutcome forwardOutcome = platform::ForwardOutcome::delivered;

 private:
  // Not owned: the engine must outlive the desktop. It is const because the desktop just reads
  // whether the engine is open.
  const quorvel_app::testing::FakeEngine& engine_;
};

struct AppFixture {
  AppFixture();
  ~AppFixture();

  // Scripts a healthy engine: "engine.info", "settings.get", "catalog.status", "sync.status".
  void scriptHealthyEngine(nlohmann::json settingsOverrides = nlohmann::json::object(),
                           std::string commandsStatus = "ok");
  // A delegate over `arguments`; `start()` is left to the test.
  AppDelegate& make(std::vector<std::string> arguments, std::optional<std::string> bundlePath = std::nullopt);
  // make() and start(); answers the exit status.
  std::optional<int> start(std::vector<std::string> arguments);
  bool logged(LogLevel level, std::string_view line) const { return sink->contains(level, line); }
  std::vector<std::string> perfLines() const;

  std::string dataDir;
  // The start's hold before it listens (QUORVEL_TEST_HOLD_BEFORE_LISTENING).
  std::optional<std::string> holdBeforeListening;
  // Declared before `desktop`, which is built with a reference to it; members are built in this
  // order and destroyed in reverse. `clock` precedes `perf` for the same reason.
  quorvel_app::testing::FakeEngine engine;
  quorvel_app::testing::FakeClock clock;
  quorvel_app::testing::ManualWorkQueue work;
  std::shared_ptr<quorvel_app::testing::ManualMainQueue> main =
      std::make_shared<quorvel_app::testing::ManualMainQueue>();
  std::shared_ptr<quorvel_app::testing::RecordingLogSink> sink =
      std::make_shared<quorvel_app::testing::RecordingLogSink>();
  AppLog log;
  PerfLog perf{clock};
  NotificationCenter notifications;
  RecordingDesktop desktop{engine};
  // Declared last, so the fixture's reference is released before the doubles above are destroyed.
  std::shared_ptr<AppDelegate> delegate;
};

}  // namespace quorvel_app::app::testing
