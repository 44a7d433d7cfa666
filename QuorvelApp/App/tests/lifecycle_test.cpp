// The running app: hot key, URLs, reopen, engine events, later starts, SIGTERM and termination.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/app_fixture.hpp"

namespace quorvel_app::app::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Drives the app's delegate against a recording desktop and a scripted engine. Work posted to the
// main or the background queue stays there until a test calls runAll, so a test can assert before
// and after each hop. Tests act through the delegate, the router or the desktop's hooks, then read
// what the launcher, the windows, the engine calls and the log recorded. Every test on it begins
// with a started app whose onboarding is done.
class Running : public ::testing::Test {
 protected:
  // The queues are drained main, work, main, since a startup step on one may post its follow-up to
  // the other. The launcher's calls are cleared last, so the exact lists compared below hold only
  // what the test itself caused.
  void SetUp() override {
    app.scriptHealthyEngine({{"onboarding_done", true}});
    ASSERT_EQ(app.start({}), std::nullopt);
    app.main->runAll();
    app.work.runAll();
    app.main->runAll();
    launcher().calls.clear();
  }
  RecordingLauncher& launcher() { return *app.desktop.launcher; }

  AppFixture app;
};

// The release between the presses is what makes the second one count: without it the second press
// is taken as the key still held.
TEST_F(Running, HotkeyTogglesTheLauncherWithSounds) {
  app.desktop.hotkeys->press();
  app.desktop.hotkeys->release();
  app.desktop.hotkeys->press();
  EXPECT_THAT(launcher().calls, ElementsAre("show+sound", "hide+sound"));
  EXPECT_TRUE(app.perf.markValue("hotkey").has_value());
}

TEST_F(Running, HotkeyHeldDownTogglesOnce) {
  app.desktop.hotkeys->press();
  app.desktop.hotkeys->press();
  EXPECT_THAT(launcher().calls, ElementsAre("show+sound"));
}

// The press is counted as a test of the key for the onboarding window, and the launcher is left
// alone although it would normally toggle.
TEST_F(Running, HotkeyWhileOnboardingIsOpenOnlyMarksItTested) {
  app.delegate->router()->show(AppWindow::onboarding, OnboardingRequest{HotkeySpec{}, [] {}});
  app.desktop.hotkeys->press();
  EXPECT_TRUE(launcher().calls.empty());
  EXPECT_EQ(app.desktop.onboardingHotkeyTests, 1);
}

TEST_F(Running, ShowUrlShowsTheLauncherWithItsQuery) {
  // Scheme and host match in any case and with a trailing slash, so the first URL shows "abc". The
  // second has another scheme and is only logged, which is why "prod" is missing from the calls;
  // the third still opens its window, so one ignored URL does not stop the rest.
  app.delegate->openURLs({"QUORVEL-DEV://SHOW/?q=abc", "quorvel://show?q=prod", "quorvel-dev://settings"});
  EXPECT_THAT(launcher().calls, ElementsAre("show:abc"));
  EXPECT_TRUE(app.logged(LogLevel::warn, "url ignored"));
  ASSERT_EQ(app.desktop.windows->built.size(), 1u);
  EXPECT_EQ(app.desktop.windows->built[0]->route, AppWindow::settings);
}

// The engine reads the bundles an "add" URL names off the main thread: a file there may block its reader.
TEST_F(Running, AddUrlOpensTheReviewWithTheReplyOffTheMainThread) {
  app.engine.replyData("review.open", {{"session", "s1"}});
  // Of the three paths only the absolute ones reach the engine: "rel" is left out and the order of
  // "/a" and "/b" is kept.
  app.delegate->openURLs({"quorvel-dev://add?path=/a&path=rel&path=/b"});
  EXPECT_TRUE(app.engine.callsOf("review.open").empty());
  app.work.runAll();
  // The reply has arrived by now, but the window is built on the main queue, so none exists until
  // that runs.
  EXPECT_TRUE(app.desktop.windows->built.empty());
  app.main->runAll();
  const auto sent = app.engine.callsOf("review.open");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].paramsJson(), nlohmann::json({{"paths", {"/a", "/b"}}, {"source", "drop"}}));
  ASSERT_EQ(app.desktop.windows->built.size(), 1u);
  EXPECT_EQ(app.desktop.windows->built[0]->route, AppWindow::review);
}

// The log gets the error's code, not its message for the user, and no review window is built.
TEST_F(Running, FailedAddUrlLogsTheCode) {
  app.engine.replyError("review.open", "not_found", "没有");
  app.delegate->openURLs({"quorvel-dev://add?path=/a"});
  app.work.runAll();
  app.main->runAll();
  EXPECT_TRUE(app.logged(LogLevel::warn, "url add failed: not_found"));
  EXPECT_TRUE(app.desktop.windows->built.empty());
}

TEST_F(Running, WakeSendsSyncResumedOffTheMainThreadAndIgnoresFailure) {
  ASSERT_TRUE(app.desktop.wake);
  app.engine.replyError("sync.resumed", "internal", "失败");
  // Startup may have left work queued, so the test compares with this count rather than with one.
  const auto queued = app.work.pending();
  app.desktop.wake();
  EXPECT_TRUE(app.engine.callsOf("sync.resumed").empty());
  ASSERT_EQ(app.work.pending(), queued + 1);
  app.work.runAll();
  const auto sent = app.engine.callsOf("sync.resumed");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(app.work.priorities().back(), WorkPriority::standard);
}

// %FF decodes to a byte that no UTF-8 text can contain. The warning is expected before either
// queue has run, so the path is refused within openURLs and the engine is not asked.
TEST_F(Running, AddUrlWithAPathThatIsNotUtf8FailsAsInternal) {
  app.delegate->openURLs({"quorvel-dev://add?path=/a%FF"});
  EXPECT_TRUE(app.logged(LogLevel::warn, "url add failed: internal"));
  EXPECT_TRUE(app.engine.callsOf("review.open").empty());
  EXPECT_TRUE(app.desktop.windows->built.empty());
}

TEST(Urls, BeforeReadyAreDropped) {
  // Its own fixture, as Running would already have started the app: make builds the delegate
  // without starting it.
  AppFixture app;
  app.make({}).openURLs({"quorvel-dev://show?q=x"});
  EXPECT_TRUE(app.logged(LogLevel::warn, "url ignored before ready"));
}

TEST_F(Running, LaterStartsAreHandledLikeTheirOwnRequests) {
  ASSERT_TRUE(app.desktop.onRequests);
  // One batch can carry several requests, handled in order: the URL gives "show:hi" and the reopen
  // a plain "show".
  app.desktop.onRequests({platform::UrlRequest{"quorvel-dev://show?q=hi"}, platform::ReopenRequest{}});
  EXPECT_THAT(launcher().calls, ElementsAre("show:hi", "show"));
}

TEST_F(Running, ReopenWithoutTrayItemOpensSettings) {
  // The event carries no settings; the app fetches them when it arrives, so the reply has to be in
  // place before the emit.
  app.engine.replyData("settings.get", [] {
    Settings settings;
    settings.onboardingDone = true;
    settings.showMenuBarIcon = false;
    return settings.toJson();
  }());
  app.engine.emit(R"({"type":"settings_changed"})");
  app.main->runAll();
  EXPECT_EQ(app.desktop.statusItemsAlive, 0);
  // The settings change may itself call the launcher, for instance with "appearance", which would
  // hide what the reopen does.
  launcher().calls.clear();
  app.delegate->handleReopen();
  EXPECT_TRUE(launcher().calls.empty());
  ASSERT_FALSE(app.desktop.windows->built.empty());
  EXPECT_EQ(app.desktop.windows->built.back()->route, AppWindow::settings);
}

// "show" without "+sound" is the silent form; the hot key's is "show+sound".
TEST_F(Running, ReopenWithTrayItemShowsTheLauncherSilently) {
  app.delegate->handleReopen();
  EXPECT_THAT(launcher().calls, ElementsAre("show"));
}

TEST_F(Running, SettingsChangeReregistersOnlyADifferentHotkey) {
  // Startup has registered the key already, so the counts are relative: unchanged settings add no
  // registration, a new key adds exactly one.
  const int before = app.desktop.hotkeys->registerCalls;
  app.engine.emit(R"({"type":"settings_changed"})");
  app.main->runAll();
  EXPECT_EQ(app.desktop.hotkeys->registerCalls, before);

  Settings changed;
  changed.onboardingDone = true;
  changed.hotkey = HotkeySpec{0, 0x1100};
  app.engine.replyData("settings.get", changed.toJson());
  app.engine.emit(R"({"type":"settings_changed"})");
  app.main->runAll();
  EXPECT_EQ(app.desktop.hotkeys->registerCalls, before + 1);
  EXPECT_EQ(app.desktop.statusModel->hotkeyText, "Ctrl+Super+A");
  EXPECT_THAT(launcher().calls, Contains("appearance"));
}

TEST_F(Running, AppearanceFollowsTheSetting) {
  Settings dark;
  dark.onboardingDone = true;
  dark.appearance = Appearance::dark;
  app.engine.replyData("settings.get", dark.toJson());
  app.engine.emit(R"({"type":"settings_changed"})");
  app.main->runAll();
  // The first entry comes from startup, as SetUp clears the launcher's calls but not the desktop's
  // appearances.
  EXPECT_THAT(app.desktop.appearances, ElementsAre(Appearance::system, Appearance::dark));
}

TEST_F(Running, EngineWarningIsLoggedAndShownToTheUser) {
  app.engine.emit(R"({"type":"warning","message":"设置文件损坏"})");
  app.main->runAll();
  EXPECT_TRUE(app.logged(LogLevel::warn, "engine warning: 设置文件损坏"));
  EXPECT_THAT(app.desktop.toasts, ElementsAre("设置文件损坏"));
}

// The same event is sent twice, and only the launcher's visibility differs, so that alone decides
// on the refresh.
TEST_F(Running, CatalogChangeRefreshesOnlyAVisibleLauncher) {
  app.engine.emit(R"({"type":"catalog_changed","apps":1,"added":1,"removed":0})");
  app.main->runAll();
  EXPECT_TRUE(launcher().calls.empty());
  launcher().visible = true;
  app.engine.emit(R"({"type":"catalog_changed","apps":1,"added":1,"removed":0})");
  app.main->runAll();
  EXPECT_THAT(launcher().calls, ElementsAre("refresh"));
}

// With sync off the line goes away altogether: the event's text "未开启" is not shown in its place.
TEST_F(Running, AccountLineFollowsSyncStatus) {
  EXPECT_EQ(app.desktop.statusModel->accountStatus, std::optional<std::string>("已同步"));
  app.engine.emit(R"({"type":"sync_status","enabled":false,"running":false,"ok":true,"paused":false,)"
                  R"("text":"未开启","tone":"neutral"})");
  app.main->runAll();
  EXPECT_EQ(app.desktop.statusModel->accountStatus, std::nullopt);
}

TEST_F(Running, RouterResultsBecomeToasts) {
  app.delegate->router()->onCommandSaved("gh");
  app.delegate->router()->onReviewApplied(12);
  // Set by hand to show that a recovery clears it, besides its toast.
  launcher().commandsUnavailable = true;
  app.delegate->router()->onRecovered(3);
  EXPECT_THAT(app.desktop.toasts, ElementsAre("已保存“gh”", "已添加 12 条命令", "已恢复 3 条命令"));
  EXPECT_FALSE(launcher().commandsUnavailable);
}

TEST_F(Running, SigtermTerminatesInOrder) {
  ASSERT_TRUE(app.desktop.terminateSignal);
  app.desktop.terminateSignal();
  EXPECT_TRUE(app.logged(LogLevel::info, "SIGTERM received"));
  EXPECT_EQ(app.desktop.terminateCount, 1);

  // Called twice on purpose: the second call must not close the engine again, so the count stays
  // at one. The hot key and its handler are both gone afterwards.
  app.delegate->willTerminate();
  app.delegate->willTerminate();
  EXPECT_TRUE(app.logged(LogLevel::info, "terminating"));
  EXPECT_EQ(app.engine.closeCount(), 1u);
  EXPECT_FALSE(app.desktop.hotkeys->registered.has_value());
  EXPECT_FALSE(app.desktop.hotkeys->handlerInstalled());
}

// A window holding unsaved work asks before the quit; its answer goes on with the quit.
TEST_F(Running, SigtermWithUnsavedWorkQuitsAfterThePromptIsAnswered) {
  app.delegate->router()->show(AppWindow::manager);
  auto* manager = app.desktop.windows->built.back();
  manager->holdsWork = true;
  app.desktop.terminateSignal();
  EXPECT_EQ(app.desktop.terminateCount, 0);
  // The fake window keeps the continuation of its prompt here; calling it stands for the user's
  // answer.
  ASSERT_TRUE(manager->heldConfirm);
  manager->heldConfirm();
  // The quit resumes through the main queue, so the terminate count only moves once this has run.
  app.main->runAll();
  EXPECT_FALSE(app.delegate->router()->isOpen(AppWindow::manager));
  EXPECT_EQ(app.desktop.terminateCount, 1);
}

// The second signal does not wait for the answer or for a queue. Shutdown still goes through
// willTerminate and closes the engine once.
TEST_F(Running, SecondSigtermWhileThePromptIsUpQuitsAtOnce) {
  app.delegate->router()->show(AppWindow::manager);
  app.desktop.windows->built.back()->holdsWork = true;
  app.desktop.terminateSignal();
  EXPECT_EQ(app.desktop.terminateCount, 0);
  app.desktop.terminateSignal();
  EXPECT_EQ(app.desktop.terminateCount, 1);
  app.delegate->willTerminate();
  EXPECT_EQ(app.engine.closeCount(), 1u);
}

// After 返回编辑 dropped a quit, a SIGTERM while the manager's own close prompt is up is a first one: it asks.
TEST_F(Running, ASigtermAfterAKeptQuitAsksAgain) {
  app.delegate->router()->show(AppWindow::manager);
  auto* manager = app.desktop.windows->built.back();
  manager->holdsWork = true;
  app.desktop.terminateSignal();
  manager->heldConfirm = nullptr;  // 返回编辑
  // This prompt belongs to the close, not to a quit. The next signal must therefore not be
  // mistaken for a second one, which would end the app and lose the edit.
  manager->performClose();
  ASSERT_TRUE(manager->heldConfirm);

  app.desktop.terminateSignal();
  EXPECT_EQ(app.desktop.terminateCount, 0);
  EXPECT_TRUE(app.delegate->router()->isQuitHeld()) << "the quit asks again";
  app.desktop.terminateSignal();
  EXPECT_EQ(app.desktop.terminateCount, 1);
}

// No window holds work here, so the quit ends the app at once, without a prompt or a queue run.
TEST_F(Running, QuitFromTheMenuEndsTheEventLoop) {
  app.desktop.statusModel->trigger(MenuAction::quit);
  EXPECT_EQ(app.desktop.terminateCount, 1);
}

// The main menu's quit asks the windows holding work first, as the tray menu's does.
TEST_F(Running, TheMainMenusQuitAsksBeforeItEnds) {
  app.delegate->router()->show(AppWindow::manager);
  auto* manager = app.desktop.windows->built.back();
  manager->holdsWork = true;
  ASSERT_TRUE(app.desktop.mainMenuQuit);
  app.desktop.mainMenuQuit();
  EXPECT_EQ(app.desktop.terminateCount, 0);
  ASSERT_TRUE(manager->heldConfirm);
  manager->heldConfirm();
  app.main->runAll();
  EXPECT_EQ(app.desktop.terminateCount, 1);
}

TEST_F(Running, ServicesOpenTheReviewWithTheirPaths) {
  app.engine.replyError("review.open", "invalid", "路径无效");
  // Unlike the "add" URL, this call returns the outcome directly, without a queue run, and as the
  // engine's message rather than its code. The three paths and typeCount 2 give the log's "3 items
  // (types 2)".
  auto error =
      app.delegate->services().addToQuorvel({.filePaths = {"/a", "/b", "/c"}, .filenames = {}, .typeCount = 2});
  EXPECT_EQ(error, std::optional<std::string>("路径无效"));
  EXPECT_TRUE(app.logged(LogLevel::info, "services: 3 items (types 2)"));
  EXPECT_EQ(app.engine.callsOf("review.open")[0].paramsJson()["source"], "services");
  // An empty selection has its own message, different from the engine's scripted error.
  EXPECT_EQ(app.delegate->services().addToQuorvel({}), std::optional<std::string>("没有选中可以添加的文件或文件夹"));
}

}  // namespace
}  // namespace quorvel_app::app::testing
