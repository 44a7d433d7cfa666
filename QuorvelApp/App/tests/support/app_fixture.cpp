#include "support/app_fixture.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorvel_app::app::testing {
namespace {

// Reports its lifetime and menu rebuilds to counters in the desktop, which therefore must outlive
// it.
class RecordingStatusItem final : public StatusItem {
 public:
  explicit RecordingStatusItem(RecordingDesktop& desktop) : desktop_(desktop) { ++desktop_.statusItemsAlive; }
  ~RecordingStatusItem() override { --desktop_.statusItemsAlive; }
  void rebuildMenu() override { ++desktop_.menuRebuilds; }

 private:
  RecordingDesktop& desktop_;
};

}  // namespace

// The step and the model are recorded before the tray check, so tests can inspect them even when
// null is returned.
std::unique_ptr<StatusItem> RecordingDesktop::makeStatusItem(std::shared_ptr<MenuBarModel> model) {
  steps.push_back("statusItem");
  statusModel = model;
  if (!trayAvailable) return nullptr;
  return std::make_unique<RecordingStatusItem>(*this);
}

AppFixture::AppFixture() {
  // The process id keeps parallel test programs apart, but fixtures within one process share this
  // folder, and constructing another one empties it.
  dataDir = (std::filesystem::temp_directory_path() / ("quorvel-app-test-" + std::to_string(::getpid()))).string();
  std::filesystem::remove_all(dataDir);
  log.setSink(sink);
  AppMode::setInfoReader([] { return std::optional<std::string>("dev"); });
}

// Shuts down in the order the app needs: the delegate ends first, then the queues drain while it
// still exists. The main queue runs twice because background work may post results back to it.
AppFixture::~AppFixture() {
  if (delegate) delegate->willTerminate();
  main->runAll();
  work.runAll();
  main->runAll();
  delegate.reset();
  AppMode::setInfoReader(nullptr);
  std::filesystem::remove_all(dataDir);
}

void AppFixture::scriptHealthyEngine(nlohmann::json settingsOverrides, std::string commandsStatus) {
  engine.replyData("engine.info", {{"version", "0.4.0"},
                                   {"mode", "dev"},
                                   {"data_dir", dataDir},
                                   {"apps", 3},
                                   {"commands", 2},
                                   {"commands_status", commandsStatus},
                                   {"sync_available", true}});
  nlohmann::json settings = Settings{}.toJson();
  // Overrides replace single top-level keys and leave the other defaults as they are.
  settings.update(settingsOverrides);
  engine.replyData("settings.get", settings);
  engine.replyData("catalog.status",
                   {{"apps", 3}, {"roots", nlohmann::json::array()}, {"last_scan_ms", 12}, {"scanning", false}});
  engine.replyData("sync.status", {{"enabled", true},
                                   {"running", false},
                                   {"ok", true},
                                   {"paused", false},
                                   {"text", "已同步"},
                                   {"tone", "success"}});
  engine.replyOk("log.write");
}

AppDelegate& AppFixture::make(std::vector<std::string> arguments, std::optional<std::string> bundlePath) {
  delegate = std::make_shared<AppDelegate>(AppEnvironment{.arguments = std::move(arguments),
                                                          .bundlePath = std::move(bundlePath),
                                                          .resourcesDir = "/bundle/Contents/Resources",
                                                          .computerName = "test-host",
                                                          .holdBeforeListening = holdBeforeListening},
                                           AppDependencies{.desktop = desktop,
                                                           .engineFunctions = engine.functions(),
                                                           .mainQueue = main,
                                                           .workQueue = work,
                                                           .timers = clock,
                                                           .clock = clock,
                                                           .log = log,
                                                           .perf = perf,
                                                           .notifications = notifications});
  return *delegate;
}

// Puts the test folder in front of the given arguments: {"--no-open"} becomes --data-dir, the
// folder, --no-open. Tests of the default folder call make instead.
std::optional<int> AppFixture::start(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--data-dir", dataDir});
  return make(std::move(arguments)).start();
}

// Gives no lines when no performance log was requested or its file cannot be opened.
std::vector<std::string> AppFixture::perfLines() const {
  std::vector<std::string> lines;
  if (!perf.path()) return lines;
  std::ifstream file(*perf.path());
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace quorvel_app::app::testing
