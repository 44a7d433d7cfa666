// Start-up as a function of the options, the lock and the engine: exit statuses, what runs and in which order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/app_fixture.hpp"

namespace quorvel_app::app::testing {
namespace {

// Index of the first entry equal to the step, or -1 when it was never recorded. Since -1 is
// smaller than each real index, a missing step on the right of EXPECT_LT fails the comparison,
// while one on the left passes it and needs a check of its own.
std::ptrdiff_t position(const std::vector<std::string>& steps, const std::string& step) {
  auto found = std::find(steps.begin(), steps.end(), step);
  return found == steps.end() ? -1 : found - steps.begin();
}

// The engine is scripted to open without trouble, so an absent open configuration can be put down
// to the held lock ending the start early and not to a failing engine.
TEST(Startup, HeldLockExitsZeroWithoutOpeningTheEngineAndForwardsTheUrl) {
  AppFixture app;
  app.scriptHealthyEngine();
  app.desktop.lockOutcome = platform::LockOutcome::held;

  EXPECT_EQ(app.start({"quorvel-dev://show?q=x"}), 0);

  EXPECT_FALSE(app.engine.openConfig().has_value());
  EXPECT_TRUE(app.logged(LogLevel::info, "another instance is running, exiting"));
  ASSERT_EQ(app.desktop.forwarded.size(), 1u);
  EXPECT_EQ(std::get<platform::UrlRequest>(app.desktop.forwarded[0]).url, "quorvel-dev://show?q=x");
}

// A request the running instance did not take fails the start; a lock whose holder never listens for the folder is
// no instance of the app at all, and the user learns who stands in the way.
TEST(Startup, ASecondStartWhoseRequestWasNotTakenExitsOne) {
  // One row per forward outcome that must turn into exit status 1. The log text differs in both
  // rows, but a window is expected just for the holder that never answers.
  struct Case {
    platform::ForwardOutcome outcome;
    const char* log;
    const char* message;  // with the folder in the middle; empty for no window
  };
  const Case cases[] = {
      {platform::ForwardOutcome::refused, "running instance not reached, its request was not taken", ""},
      {platform::ForwardOutcome::noInstance, "data folder locked by a program that does not answer, exiting",
       "另一个程序正在使用数据文件夹“%”，Quorvel Dev 无法打开它。请退出那个程序，然后重新打开 Quorvel Dev。"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each row keeps the recorded failures, forwards and log lines of one
    // outcome out of the next one's checks.
    AppFixture app;
    app.desktop.lockOutcome = platform::LockOutcome::held;
    app.desktop.forwardOutcome = c.outcome;
    EXPECT_EQ(app.start({"quorvel-dev://show?q=x"}), 1);
    EXPECT_TRUE(app.logged(LogLevel::error, c.log)) << c.log;
    // Stays empty for a row without a message, so the comparison below also proves that no window
    // was shown. Otherwise the single % gives way to the data folder, as in “%” becoming
    // “/tmp/quorvel-app-test-42” for process 42 with /tmp as the temporary folder.
    std::vector<std::string> windows;
    if (std::string expected = c.message; !expected.empty()) {
      windows.push_back(expected.replace(expected.find('%'), 1, app.dataDir));
    }
    EXPECT_EQ(app.desktop.startupFailures, windows) << c.log;
    EXPECT_FALSE(app.engine.openConfig().has_value());
  }
}

// A data folder that cannot carry the lock is not another instance: the user is told why, the status says failure.
TEST(Startup, ALockThatCannotBeTakenShowsWhyAndExitsOne) {
  // Each row pairs a lock outcome other than held with its log line and window text. These
  // outcomes must not be mistaken for a running instance, so the loop also checks that nothing is
  // forwarded and that the line about another instance is absent.
  struct Case {
    platform::LockOutcome outcome;
    const char* log;
    const char* message;  // with the folder in the middle
  };
  const Case cases[] = {
      {platform::LockOutcome::denied, "data folder unavailable: permission denied, exiting",
       "没有权限写入数据文件夹“%”。请检查这个文件夹的权限，然后重新打开 Quorvel Dev。"},
      {platform::LockOutcome::noSpace, "data folder unavailable: no space left, exiting",
       "磁盘空间不足，无法使用数据文件夹“%”。请清理磁盘空间后重新打开 Quorvel Dev。"},
      {platform::LockOutcome::failed, "data folder unavailable: not a writable folder, exiting",
       "无法使用数据文件夹“%”。请确认这个位置是一个可以写入的文件夹。"},
  };
  for (const auto& c : cases) {
    AppFixture app;
    app.desktop.lockOutcome = c.outcome;
    EXPECT_EQ(app.start({}), 1);
    EXPECT_TRUE(app.logged(LogLevel::error, c.log)) << c.log;
    EXPECT_FALSE(app.logged(LogLevel::info, "another instance is running, exiting"));
    std::string expected = c.message;
    expected.replace(expected.find('%'), 1, app.dataDir);
    EXPECT_EQ(app.desktop.startupFailures, std::vector<std::string>{expected});
    EXPECT_TRUE(app.desktop.forwarded.empty());
    EXPECT_FALSE(app.engine.openConfig().has_value());
    EXPECT_EQ(position(app.desktop.steps, "listen"), -1) << "the folder is not this start's to answer for";
  }
}

TEST(Startup, HeldLockWithoutUrlForwardsReopen) {
  AppFixture app;
  app.desktop.lockOutcome = platform::LockOutcome::held;
  // The value of --perf-log looks like a URL but is an option value, not a request.
  EXPECT_EQ(app.start({"--perf-log", "x:y"}), 0);
  ASSERT_EQ(app.desktop.forwarded.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::ReopenRequest>(app.desktop.forwarded[0]));
}

// The status is nullopt when start-up succeeded and the program is to go on running; a number is
// the exit status of a start that ended. The order is proved by engineOpenAtLock, which must be
// false although the engine has been opened by the time start returns.
TEST(Startup, LockIsTakenOnTheEngineDataFolderBeforeTheEngineOpens) {
  AppFixture app;
  app.scriptHealthyEngine();
  ASSERT_EQ(app.start({}), std::nullopt);
  EXPECT_EQ(app.desktop.lockedFolder, app.dataDir);
  EXPECT_FALSE(app.desktop.engineOpenAtLock);
  EXPECT_TRUE(app.engine.openConfig().has_value());
}

TEST(Startup, DefaultDataFolderFollowsTheEngineRule) {
  AppFixture app;
  app.desktop.lockOutcome = platform::LockOutcome::held;
  const char* home = std::getenv("HOME");
  // Goes through make because AppFixture::start would put --data-dir in front and hide the
  // default. The held lock ends the start right after the folder has been recorded, so nothing is
  // opened for the real home folder.
  app.make({}).start();
  // Mirrors the rule under test, including its fallback: without HOME the folder is looked for
  // under the root, as /Library/Application Support/Quorvel-Dev.
  EXPECT_EQ(app.desktop.lockedFolder,
            (std::filesystem::path(home ? home : "/") / "Library/Application Support/Quorvel-Dev").string());
}

// The desktop's entries start the app without --data-dir: only the default folder's instance writes them.
TEST(Startup, OnlyTheDefaultDataFolderRegistersTheUrlHandler) {
  const char* savedHome = std::getenv("HOME");
  // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
  // variable changes. Afterwards savedHome serves just to tell an unset HOME from an empty one.
  const std::string home = savedHome ? savedHome : "";
  const auto fakeHome = std::filesystem::temp_directory_path() / ("quorvel-home-" + std::to_string(::getpid()));
  ::setenv("HOME", fakeHome.c_str(), 1);
  const std::string defaultFolder = (fakeHome / "Library/Application Support/Quorvel-Dev").string();
  struct Case {
    std::vector<std::string> arguments;
    bool registers;
  };
  // The second row names the default folder explicitly and with a trailing slash: it must still
  // count as the default, so comparing the raw argument text would not be enough. The third row is
  // a different folder and must leave the desktop entries alone.
  const Case cases[] = {{{}, true}, {{"--data-dir", defaultFolder + "/"}, true}, {{"--data-dir", "/elsewhere"}, false}};
  for (const auto& c : cases) {
    AppFixture app;
    app.scriptHealthyEngine({{"onboarding_done", true}});
    // make is used so that the first row really has no --data-dir; AppFixture::start would add the
    // test folder and turn each row into a non-default start.
    ASSERT_EQ(app.make(c.arguments).start(), std::nullopt);
    EXPECT_EQ(position(app.desktop.steps, "urlHandler:quorvel-dev") != -1, c.registers) << c.arguments.size();
    EXPECT_EQ(app.logged(LogLevel::info, "not the default data folder, desktop entries left alone"), !c.registers);
  }
  // The environment belongs to the whole test process, so later tests would see the fake home if
  // it stayed. An originally unset HOME is unset again instead of being left as an empty string.
  if (savedHome)
    ::setenv("HOME", home.c_str(), 1);
  else
    ::unsetenv("HOME");
  std::filesystem::remove_all(fakeHome);
}

// The JSON error is split up for its readers: the log gets code and message as "io: 磁盘不可用", while
// the window shows the message alone.
TEST(Startup, EngineOpenFailureExitsOne) {
  AppFixture app;
  app.engine.failOpen(R"({"code":"io","message":"磁盘不可用"})");
  EXPECT_EQ(app.start({}), 1);
  EXPECT_TRUE(app.logged(LogLevel::error, "engine open failed: io: 磁盘不可用"));
  EXPECT_EQ(app.desktop.startupFailures, std::vector<std::string>{"磁盘不可用"});
}

// Here the open itself succeeds and the first question to the engine fails. The engine is
// therefore open when the start gives up and must be closed exactly once, although the log words
// it as an open failure.
TEST(Startup, EngineInfoFailureClosesTheEngineAndExitsOne) {
  AppFixture app;
  app.engine.replyError("engine.info", "internal", "坏了");
  EXPECT_EQ(app.start({}), 1);
  EXPECT_TRUE(app.logged(LogLevel::error, "engine open failed: internal: 坏了"));
  EXPECT_EQ(app.engine.closeCount(), 1u);
  EXPECT_EQ(app.desktop.startupFailures, std::vector<std::string>{"坏了"});
}

TEST(Startup, SettingsFailureClosesTheEngineBeforeExitingOne) {
  AppFixture app;
  app.scriptHealthyEngine();
  // Must follow scriptHealthyEngine, which scripts a good settings.get reply; in the other order
  // the healthy reply would be the later one and the start would not fail here.
  app.engine.replyError("settings.get", "io", "读不出");
  EXPECT_EQ(app.start({}), 1);
  EXPECT_TRUE(app.logged(LogLevel::error, "settings unavailable, exiting"));
  EXPECT_EQ(app.engine.closeCount(), 1u);
  EXPECT_EQ(app.desktop.startupFailures, std::vector<std::string>{"读不出"});
  EXPECT_FALSE(app.engine.isOpen());
}

// A start that fails once it holds the lock keeps the lock while its window shows, so it answers the later starts
// of the folder itself: each brings that window to the front instead of finding nobody behind the lock.
TEST(Startup, AFailureWhileHoldingTheLockAnswersLaterStartsByRaisingItsWindow) {
  // The rows fail at three successive points after the lock is taken: opening the engine, asking
  // for its info, reading the settings. Each must leave the same listener behind, whatever stage
  // was reached.
  struct Case {
    const char* name;
    std::function<void(AppFixture&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"engine open", [](AppFixture& app) { app.engine.failOpen(R"({"code":"database","message":"版本太新"})"); },
       "版本太新"},
      {"engine.info", [](AppFixture& app) { app.engine.replyError("engine.info", "internal", "坏了"); }, "坏了"},
      {"settings",
       [](AppFixture& app) {
         app.scriptHealthyEngine();
         app.engine.replyError("settings.get", "io", "读不出");
       },
       "读不出"},
  };
  for (const auto& c : cases) {
    AppFixture app;
    c.arrange(app);
    EXPECT_EQ(app.start({"quorvel-dev://show?q=x"}), 1) << c.name;
    // A reference, not a copy, so the raiseFailure steps added by the requests further down are
    // seen by the later count.
    const auto& steps = app.desktop.steps;
    // Checked first because a missing listen step would be -1 and would pass the comparison below.
    // Listening has to precede the failure window, or a later start arriving while the window
    // shows would find nobody.
    ASSERT_NE(position(steps, "listen"), -1) << c.name;
    EXPECT_LT(position(steps, "listen"), position(steps, "failure")) << c.name;
    EXPECT_EQ(position(steps, "raiseFailure"), -1) << c.name;
    // Plays two later starts by calling the registered listener directly; the fixture still holds
    // the delegate although start has returned 1. A URL and a plain reopen are treated alike: each
    // raises the existing window once, giving two raises and still a single failure message.
    app.desktop.onRequests({platform::UrlRequest{"quorvel-dev://show?q=y"}});
    app.desktop.onRequests({platform::ReopenRequest{}});
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "raiseFailure"), 2) << c.name;
    EXPECT_TRUE(app.logged(LogLevel::info, "later start while start-up failed, failure window raised")) << c.name;
    EXPECT_EQ(app.desktop.startupFailures, std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(position(steps, "urlHandler:quorvel-dev"), -1) << c.name;
  }
}

// In this chain each step after the first is also the right-hand side of a comparison, so a step
// that was not recorded fails the test instead of slipping through as -1. Listening comes near the
// end, when the router, windows and launcher that a request may need exist.
TEST(Startup, StepsRunInOrder) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  ASSERT_EQ(app.start({}), std::nullopt);
  const auto& steps = app.desktop.steps;
  EXPECT_LT(position(steps, "lock"), position(steps, "sigterm"));
  EXPECT_LT(position(steps, "sigterm"), position(steps, "router"));
  EXPECT_LT(position(steps, "router"), position(steps, "windows"));
  EXPECT_LT(position(steps, "windows"), position(steps, "launcher"));
  EXPECT_LT(position(steps, "launcher"), position(steps, "mainMenu"));
  EXPECT_LT(position(steps, "mainMenu"), position(steps, "statusItem"));
  EXPECT_LT(position(steps, "statusItem"), position(steps, "listen"));
  EXPECT_LT(position(steps, "listen"), position(steps, "wake"));
  EXPECT_TRUE(app.desktop.launcherHadRouter);
  EXPECT_TRUE(app.delegate->isReady());
  EXPECT_TRUE(app.logged(LogLevel::info, "sync available: true"));
  EXPECT_TRUE(app.logged(LogLevel::info, "ready, version 0.4.0"));
  // Warm-up comes on the next turn of the main queue.
  EXPECT_THAT(app.desktop.launcher->calls, ::testing::Not(::testing::Contains("warmUp")));
  // The fixture's main queue runs when told to, which is what lets the test look at the launcher
  // both before and after the warm-up turn.
  app.main->runAll();
  EXPECT_THAT(app.desktop.launcher->calls, ::testing::Contains("warmUp"));
}

// The tests' hold: in the development mode a start that holds the lock waits, just before it listens, until the
// release file exists; outside it the hold is not looked at.
TEST(Startup, TheTestHoldKeepsTheStartFromListeningUntilItsFileExists) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  const std::filesystem::path release = app.dataDir + "-release";
  std::filesystem::remove(release);
  // Has to be set before make, which copies it into the environment handed to the delegate; a
  // later change would not reach this start.
  app.holdBeforeListening = release.string();
  const std::string held = "held before listening for later starts until " + release.string() + " exists";
  AppDelegate& delegate = app.make({});
  // Begins as -1 so that the nullopt expected at the end can come from nothing but the return
  // value of start.
  std::optional<int> status = -1;
  std::thread starting([&] { status = delegate.start(); });
  // Bounds the wait at 60 seconds, so a start that never reports the hold makes wasHeld false
  // instead of hanging the test here.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!app.logged(LogLevel::info, held) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool wasHeld = app.logged(LogLevel::info, held);
  // Read while the start waits: it wrote its steps so far before it said it is held.
  const bool listenedWhileHeld = position(app.desktop.steps, "listen") != -1;
  // Creating the file releases the start. The checks wait until after join, because a fatal
  // assertion returning earlier would destroy a joinable thread and terminate the whole test
  // program.
  std::ofstream(release).flush();
  starting.join();
  std::filesystem::remove(release);
  EXPECT_TRUE(wasHeld);
  EXPECT_FALSE(listenedWhileHeld);
  EXPECT_EQ(status, std::nullopt);
  EXPECT_NE(position(app.desktop.steps, "listen"), -1);

  AppFixture prod;
  prod.scriptHealthyEngine({{"onboarding_done", true}});
  // Must come after the fixture is constructed, since the constructor sets the mode back to dev.
  AppMode::setInfoReader([] { return std::optional<std::string>("prod"); });
  // The file exists beforehand, so a production start that wrongly honoured the hold would still
  // return; the missing log line is what shows that it was not looked at.
  std::ofstream(release).flush();
  prod.holdBeforeListening = release.string();
  ASSERT_EQ(prod.start({}), std::nullopt);
  std::filesystem::remove(release);
  EXPECT_NE(position(prod.desktop.steps, "listen"), -1);
  EXPECT_FALSE(prod.logged(LogLevel::info, held));
}

// Options given on the command line and values from the fixture's environment meet in one JSON
// document. It is parsed rather than compared as text, so the order of its keys does not matter.
TEST(Startup, EngineConfigurationCarriesTheOptions) {
  AppFixture app;
  app.scriptHealthyEngine();
  ASSERT_EQ(app.start({"--no-open", "--alfred-dir", "/a", "--sync-server", "https://s"}), std::nullopt);
  const auto config = nlohmann::json::parse(*app.engine.openConfig());
  EXPECT_EQ(config["mode"], "dev");
  EXPECT_EQ(config["data_dir"], app.dataDir);
  EXPECT_EQ(config["no_open"], true);
  EXPECT_EQ(config["alfred_dir"], "/a");
  EXPECT_EQ(config["sync_server"], "https://s");
  EXPECT_EQ(config["resources_dir"], "/bundle/Contents/Resources");
  EXPECT_EQ(config["computer_name"], "test-host");
}

TEST(Startup, TestHotkeyIsControlOptionCommandY) {
  AppFixture app;
  app.scriptHealthyEngine();
  ASSERT_EQ(app.start({"--test-hotkey"}), std::nullopt);
  ASSERT_TRUE(app.desktop.hotkeys->registered.has_value());
  EXPECT_EQ(app.desktop.hotkeys->registered->first, 16u);
  EXPECT_EQ(app.desktop.hotkeys->registered->second, 6400u);
  EXPECT_EQ(app.desktop.statusModel->hotkeyText, "Ctrl+Alt+Super+Y") << "the words of Ctrl+L beside it";
  // Onboarding is not done, yet the test hot key keeps it closed.
  EXPECT_TRUE(app.desktop.windows->built.empty());
}

// A hot key that cannot be registered is no reason to end the start: it still returns nullopt, and
// the failure shows in the log, the delegate and the model behind the menu.
TEST(Startup, FailedHotkeyKeepsRunningAndTheMenuSaysSo) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  app.desktop.hotkeys->registerStatus = 10;
  ASSERT_EQ(app.start({}), std::nullopt);
  EXPECT_TRUE(app.logged(LogLevel::warn, "hotkey unavailable"));
  EXPECT_FALSE(app.delegate->hotkeyRegistered());
  EXPECT_FALSE(app.desktop.statusModel->hotkeyRegistered);
}

TEST(Startup, NoTrayStillRunsAndLogsIt) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  // Makes makeStatusItem return null after it has recorded its step, so the delegate has to cope
  // without an item.
  app.desktop.trayAvailable = false;
  ASSERT_EQ(app.start({}), std::nullopt);
  EXPECT_FALSE(app.delegate->hasStatusItem());
  EXPECT_TRUE(app.logged(LogLevel::info, "no system tray, running without the menu-bar item"));
}

TEST(Startup, ReadyRecordOnlyWithThePerfLog) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  // Lies beside the data folder, not in it, so the fixture's clean-up does not reach it. It is
  // removed before the start, as a leftover record would break the exact line count, and again at
  // the end.
  const std::string perfPath = app.dataDir + "-perf.jsonl";
  std::filesystem::remove(perfPath);
  ASSERT_EQ(app.start({"--perf-log", perfPath}), std::nullopt);
  const auto lines = app.perfLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(R"({"event":"ready","ms":)")) << lines[0];
  // The value comes from the scripted catalog.status reply: last_scan_ms 12 is written with two
  // decimals as 12.00. That explains the one catalog.status call expected next.
  EXPECT_NE(lines[0].find(R"("scan_ms":12.00)"), std::string::npos) << lines[0];
  EXPECT_EQ(app.engine.callsOf("catalog.status").size(), 1u);
  std::filesystem::remove(perfPath);
}

TEST(Startup, WithoutPerfLogNoCatalogStatusIsAsked) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  ASSERT_EQ(app.start({}), std::nullopt);
  EXPECT_TRUE(app.engine.callsOf("catalog.status").empty());
}

// An engine state and arguments with the first thing the user should see. An empty window means
// that none is built; name becomes part of the test's name and must be made of letters, digits or
// underscores.
struct FirstWindowCase {
  const char* name;
  nlohmann::json settings;
  std::string commandsStatus;
  std::vector<std::string> arguments;
  std::optional<AppWindow> window;
  bool launcherShown;
};

class FirstWindow : public ::testing::TestWithParam<FirstWindowCase> {};

TEST_P(FirstWindow, IsExactlyOneOfRecoveryOnboardingOrLauncher) {
  const auto& c = GetParam();
  AppFixture app;
  app.scriptHealthyEngine(c.settings, c.commandsStatus);
  ASSERT_EQ(app.start(c.arguments), std::nullopt);
  if (c.window) {
    ASSERT_EQ(app.desktop.windows->built.size(), 1u);
    EXPECT_EQ(app.desktop.windows->built[0]->route, *c.window);
  } else {
    EXPECT_TRUE(app.desktop.windows->built.empty());
  }
  const auto& calls = app.desktop.launcher->calls;
  // Matches the bare "show" call; showing with a query is recorded differently, as in "show:abc",
  // and would not count here.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "show") != calls.end(), c.launcherShown);
  EXPECT_EQ(app.desktop.launcher->commandsUnavailable, c.commandsStatus == "needs_recovery");
}

// The rows also fix the precedence. Recovery wins although onboarding is open and --show-on-start
// is given, onboarding wins over --show-on-start, and --reset-onboarding reopens onboarding that
// was already done. The launcher shows when neither window claims the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstWindow,
    ::testing::Values(
        FirstWindowCase{"recovery",
                        {{"onboarding_done", false}},
                        "needs_recovery",
                        {"--show-on-start"},
                        AppWindow::recovery,
                        false},
        FirstWindowCase{
            "onboarding", {{"onboarding_done", false}}, "ok", {"--show-on-start"}, AppWindow::onboarding, false},
        FirstWindowCase{
            "resetOnboarding", {{"onboarding_done", true}}, "ok", {"--reset-onboarding"}, AppWindow::onboarding, false},
        FirstWindowCase{"showOnStart", {{"onboarding_done", true}}, "ok", {"--show-on-start"}, std::nullopt, true},
        FirstWindowCase{"nothing", {{"onboarding_done", true}}, "ok", {}, std::nullopt, false}),
    [](const auto& info) { return info.param.name; });

TEST(Startup, DebugAppearanceOnlyInDevMode) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  AppMode::setInfoReader([] { return std::optional<std::string>("prod"); });
  // A held lock keeps both starts short. The appearance is nevertheless recorded in the
  // development half, so it must be applied before the start ends at the lock.
  app.desktop.lockOutcome = platform::LockOutcome::held;
  app.start({"--debug-appearance", "dark"});
  EXPECT_EQ(position(app.desktop.steps, "appearance:dark"), -1);

  // Constructing this second fixture switches the mode back to dev, which is why it is not created
  // at the top of the test.
  AppFixture dev;
  dev.desktop.lockOutcome = platform::LockOutcome::held;
  dev.start({"--debug-appearance", "dark"});
  EXPECT_NE(position(dev.desktop.steps, "appearance:dark"), -1);
}

TEST(Startup, LocationCheckLooksAtTheDebugBundlePathInDevMode) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  ASSERT_EQ(app.start({"--debug-bundle-path", "/Volumes/Quorvel/Quorvel.app"}), std::nullopt);
  // The location check is queued on the main queue, so the alert is counted after the queue has
  // run.
  app.main->runAll();
  EXPECT_EQ(app.desktop.locationAlerts, 1);
  EXPECT_TRUE(app.logged(LogLevel::info, "running from a temporary location: diskImage"));
  // Calls the handler that the alert was given, as if the user had chosen to quit; the recording
  // desktop counts the termination and the test process goes on.
  app.desktop.locationQuit();
  EXPECT_TRUE(app.desktop.openedFolders.empty());  // dev mode never opens the applications folder
  EXPECT_EQ(app.desktop.terminateCount, 1);
}

// The URL reaches the launcher through the main queue: after it has run, q=abc in the argument
// appears as the call "show:abc".
TEST(Startup, UrlArgumentOfTheFirstStartIsHandledOnceReady) {
  AppFixture app;
  app.scriptHealthyEngine({{"onboarding_done", true}});
  ASSERT_EQ(app.start({"quorvel-dev://show?q=abc"}), std::nullopt);
  app.main->runAll();
  EXPECT_THAT(app.desktop.launcher->calls, ::testing::Contains("show:abc"));
}

}  // namespace
}  // namespace quorvel_app::app::testing
