// The program Quorvel. SIGTERM is blocked before anything can start a thread, so every thread inherits the block
// and the signal is read only through the main loop's signalfd.
#include <QApplication>
#include <QSysInfo>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "quorvel_app/app/app_delegate.hpp"
#include "quorvel_app/app/bundle_layout.hpp"
#include "quorvel_app/app/qt_desktop.hpp"
#include "quorvel_app/platform/qt_queues.hpp"
#include "quorvel_app/platform/qt_translations.hpp"
#include "quorvel_app/platform/stderr_log_sink.hpp"
#include "quorvel_app/platform/termination_signal.hpp"
#include "quorvel_app/shell/copy.hpp"
#include "quorvel_app/shell/engine_functions.hpp"
#include "quorvel_design/tokens.hpp"
#include "wiring.hpp"

namespace {
// Reverse-DNS identifier of the app in the system log; ".dev" marks the development mode.
constexpr const char* kLogSubsystem = "org.quorvel.Quorvel";
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build of the program reports at exit what the desktop's own libraries keep until the process ends
// (the D-Bus connections Qt opens for the desktop's services); those allocations are not ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
  using namespace quorvel_app;
  const std::uint64_t launchUptime = systemClock().uptimeNs();
  platform::blockTerminationSignal();
  // The interface is Chinese whatever the environment says, and Qt's own dialogs with it; before anything reads the
  // locale, and while no other thread can read the environment.
  platform::useChineseLocale();
  PerfLog::shared().setLaunchUptime(launchUptime);

  std::error_code ec;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto layout = app::BundleLayout::fromExecutable(executable.string());
  AppMode::setInfoReader([plist = layout.infoPlist]() -> std::optional<std::string> {
    if (plist.empty()) return std::nullopt;
    return app::readPlistText(plist, "QVMode");
  });
  AppLog::shared().setSink(
      std::make_shared<platform::StderrLogSink>(std::string(kLogSubsystem) + (AppMode::isDev() ? ".dev" : "")));

  quorvel_design::Tokens::configure(
      {.resourceFile = layout.resourcesDir.empty()
                           ? std::nullopt
                           : std::optional<std::filesystem::path>(layout.resourcesDir + "/tokens.json"),
       .warn = [](std::string_view line) { AppLog::shared().warn(line); }});

  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(Copy::appName()));
  QApplication::setQuitOnLastWindowClosed(false);
  if (!platform::installQtTranslations(application)) AppLog::shared().warn("qt translations unavailable");

  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::optional<std::string> holdBeforeListening;
  if (const char* release = std::getenv("QUORVEL_TEST_HOLD_BEFORE_LISTENING"); release != nullptr && *release) {
    holdBeforeListening = release;
  }
  int status = 0;
  {
    auto mainQueue = std::make_shared<platform::QtMainQueue>();
    platform::ThreadPoolWorkQueue workQueue;
    platform::QtTimers timers;
    app::QtDesktop desktop(layout, AppLog::shared(), mainQueue, workQueue, timers, systemClock());
    auto delegate = std::make_shared<app::AppDelegate>(
        app::AppEnvironment{.arguments = std::move(arguments),
                            .bundlePath = layout.bundlePath,
                            .resourcesDir = layout.resourcesDir,
                            .computerName = env::computerName(QSysInfo::machineHostName().toStdString()),
                            .holdBeforeListening = std::move(holdBeforeListening)},
        app::AppDependencies{.desktop = desktop,
                             .engineFunctions = realEngineFunctions(),
                             .mainQueue = mainQueue,
                             .workQueue = workQueue,
                             .timers = timers,
                             .clock = systemClock(),
                             .log = AppLog::shared(),
                             .perf = PerfLog::shared(),
                             .notifications = NotificationCenter::shared()});
    if (auto exitStatus = delegate->start()) {
      status = *exitStatus;
    } else {
      status = QApplication::exec();
      delegate->willTerminate();
    }
    // Background tasks still hold the delegate; they finish against a closed engine before anything goes. Then
    // the windows go while the application object still stands.
    workQueue.waitForDone();
    mainQueue->shutdown();
    app::windowsHost().reset();
  }
  return status;
}
