// The window router's rules over fake windows.
#include <gtest/gtest.h>

#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/fake_window_factory.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"
#include "quorvel_app/shell/window_router.hpp"

namespace quorvel_app {
namespace {

using testing::FakeEngine;
using testing::FakeRouterWindow;
using testing::FakeWindowFactory;
using testing::ManualMainQueue;

// Work posted to the main queue waits until a test calls runOne or runAll, so a test can look at
// the state between a request and its later turn. Member order matters: each initializer below
// reads members declared above it.
class WindowRouterTest : public ::testing::Test {
 protected:
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
  FakeEngine fake;
  std::shared_ptr<Engine> engine = fake.open(queue);
  std::shared_ptr<FakeWindowFactory> factory = std::make_shared<FakeWindowFactory>();
  // Needs engine, queue and factory to be built already. The factory is set before the router is
  // handed out, so a test's first show can already build a fake window.
  std::shared_ptr<WindowRouter> router = [this] {
    auto made = std::make_shared<WindowRouter>(engine, *queue);
    made->setFactory(factory);
    return made;
  }();

  // Gives null when the route has no window, which the quit test uses to find out which window is
  // left.
  FakeRouterWindow* open(AppWindow route) { return dynamic_cast<FakeRouterWindow*>(router->window(route)); }
};

TEST(AppWindowTest, RoutesAndIdentifiers) {
  const std::pair<AppWindow, const char*> routes[] = {
      {AppWindow::settings, "settings"},       {AppWindow::manager, "manager"},       {AppWindow::review, "review"},
      {AppWindow::quickEditor, "quickEditor"}, {AppWindow::onboarding, "onboarding"}, {AppWindow::recovery, "recovery"},
      {AppWindow::account, "account"}};
  int ordinal = 0;
  for (const auto& [route, raw] : routes) {
    // Pins the enum values 0 to 6 in the order of the table, so reordering or inserting a route
    // fails here.
    EXPECT_EQ(static_cast<int>(route), ordinal++);
    EXPECT_EQ(appWindowFromRaw(raw), route);
    EXPECT_EQ(windowIdentifier(route), std::string(raw) + ".window");
  }
  // Raw names match by exact case, and an unknown name gives nothing instead of a default window.
  EXPECT_EQ(appWindowFromRaw("Settings"), std::nullopt);
  EXPECT_EQ(appWindowFromRaw("launcher"), std::nullopt);
}

TEST(AppWindowTest, TitlesAndSizes) {
  auto settings = windowSpec(AppWindow::settings);
  EXPECT_EQ(settings.title, "设置");
  EXPECT_EQ(std::make_pair(settings.width, settings.height), std::make_pair(720, 520));
  auto manager = windowSpec(AppWindow::manager);
  EXPECT_EQ(manager.title, "命令管理器");
  EXPECT_EQ(manager.minWidth, 860);
  EXPECT_TRUE(manager.resizable);
  EXPECT_EQ(windowSpec(AppWindow::review).title, "审核要添加的命令");
  // The editor's title follows its request: an existing command's id gives the edit title, while
  // an alias or a new command, even with empty text, gives the title for a new one.
  EXPECT_EQ(windowSpec(AppWindow::quickEditor, QuickEditorRequest::edit(4)).title, "编辑命令");
  EXPECT_EQ(windowSpec(AppWindow::quickEditor, QuickEditorRequest::alias("app:x")).title, "新建命令");
  EXPECT_EQ(windowSpec(AppWindow::quickEditor, QuickEditorRequest::newCommand("")).title, "新建命令");
  EXPECT_EQ(windowSpec(AppWindow::onboarding).title, "欢迎");
  EXPECT_EQ(windowSpec(AppWindow::recovery).title, "恢复命令库");
  // The account title carries the app's name, which is the dev one once no info reader is set.
  AppMode::setInfoReader(nullptr);
  EXPECT_EQ(windowSpec(AppWindow::account).title, "Quorvel Dev · 账户与同步");
  EXPECT_EQ(windowSpec(AppWindow::account).minHeight, 480);
}

TEST_F(WindowRouterTest, ShowingTwiceBringsTheSameWindowForward) {
  router->show(AppWindow::manager);
  router->show(AppWindow::manager);
  ASSERT_EQ(factory->built.size(), 1u);
  // Both shows bring the window forward, but only the first centers it, so a window the user has
  // moved keeps its place.
  EXPECT_EQ(factory->built[0]->frontCount, 2);
  EXPECT_EQ(factory->built[0]->centerCount, 1);
}

// Unlike the manager, an open editor is not reused, because the second show carries another
// request. The old window is detached without counting as closed: no clean-up, no saved report and
// no hiding of the app.
TEST_F(WindowRouterTest, QuickEditorIsAlwaysBuiltAnew) {
  int saved = 0;
  router->onCommandSaved = [&](const std::string&) { ++saved; };
  router->show(AppWindow::quickEditor, QuickEditorRequest::newCommand("gh"));
  auto* first = factory->built.at(0);
  router->show(AppWindow::quickEditor, QuickEditorRequest::edit(7));
  ASSERT_EQ(factory->built.size(), 2u);
  EXPECT_TRUE(first->detached);
  EXPECT_EQ(first->willCloseCount, 0) << "the replaced window gets no clean-up";
  EXPECT_EQ(saved, 0);
  // The window now registered is the second one, holding command 7 and not the text "gh".
  EXPECT_EQ(std::get<QuickEditorRequest>(open(AppWindow::quickEditor)->request).commandId, 7);
  EXPECT_EQ(factory->hideCount, 0);
}

TEST_F(WindowRouterTest, ANewReviewClosesTheOldSessionFirst) {
  router->show(AppWindow::review, ReviewReply{R"({"session":1})"});
  auto* first = factory->built.at(0);
  router->show(AppWindow::review, ReviewReply{R"({"session":2})"});
  // The old review is told once that it is being replaced, a step the quick editor does not get.
  EXPECT_EQ(first->replacedCount, 1);
  EXPECT_EQ(std::get<ReviewReply>(open(AppWindow::review)->request).bytes, R"({"session":2})");
}

TEST_F(WindowRouterTest, AReviewWithChangesAsksBeforeANewOneReplacesIt) {
  router->show(AppWindow::review, ReviewReply{R"({"session":1})"});
  auto* first = factory->built.at(0);
  // With held work, the second show has to wait for an answer, which the fake keeps as two
  // callbacks: heldKeep and heldProceed.
  first->holdsWork = true;

  router->show(AppWindow::review, ReviewReply{R"({"session":2})"});
  EXPECT_EQ(factory->built.size(), 1u) << "nothing is replaced before the user answers";
  ASSERT_TRUE(first->heldKeep);
  // Keeping the old review leaves session 2 without a window although its reply has already
  // arrived, so the router has to send review.close for it.
  first->heldKeep();
  EXPECT_EQ(first->replacedCount, 0);
  EXPECT_EQ(open(AppWindow::review), first);
  ASSERT_FALSE(fake.calls().empty());
  EXPECT_EQ(fake.calls().back().method, "review.close");
  EXPECT_EQ(fake.calls().back().paramsJson(), (nlohmann::json{{"session", 2}})) << "the new session is ended";

  router->show(AppWindow::review, ReviewReply{R"({"session":3})"});
  // The other answer: the old window is replaced, and session 3 takes its place. The count is 1
  // because the earlier keep did not raise it.
  first->heldProceed();
  EXPECT_EQ(first->replacedCount, 1);
  EXPECT_EQ(std::get<ReviewReply>(open(AppWindow::review)->request).bytes, R"({"session":3})");
  queue->runAll();
}

TEST_F(WindowRouterTest, MissingOrMistypedRequestsOpenNothing) {
  // Onboarding cannot open without a request, and an editor given a review's reply is treated the
  // same way: the type held must fit the route.
  router->show(AppWindow::onboarding);
  router->show(AppWindow::quickEditor, ReviewReply{"{}"});
  EXPECT_TRUE(factory->built.empty());
  router->show(AppWindow::review, ReviewReply{"{}"});
  auto* review = factory->built.at(0);
  router->show(AppWindow::review);  // closes the open review, builds nothing
  EXPECT_TRUE(review->detached);
  EXPECT_FALSE(router->isOpen(AppWindow::review));
}

TEST_F(WindowRouterTest, ClosingTheLastVisibleWindowHidesTheApp) {
  router->show(AppWindow::settings);
  router->show(AppWindow::manager);
  // The manager is still visible, so the hide count stays 0 here and becomes 1 only when the
  // manager closes too.
  open(AppWindow::settings)->performClose();
  EXPECT_EQ(factory->hideCount, 0);
  EXPECT_FALSE(router->isOpen(AppWindow::settings));
  open(AppWindow::manager)->performClose();
  EXPECT_EQ(factory->hideCount, 1);
  queue->runAll();  // the closed windows are released on a later turn
}

TEST_F(WindowRouterTest, HeldWorkAsksOnceThenTheConfirmedClosePasses) {
  // Set while building, so the second manager window further down holds work from its start as
  // well.
  factory->onBuild = [](FakeRouterWindow& window) { window.holdsWork = window.route == AppWindow::manager; };
  router->show(AppWindow::manager);
  auto* manager = open(AppWindow::manager);
  // The close is turned down for now: the window stays open and the fake keeps the callback that
  // confirms it.
  manager->performClose();
  ASSERT_TRUE(router->isOpen(AppWindow::manager));
  ASSERT_TRUE(manager->heldConfirm);
  manager->heldConfirm();
  EXPECT_TRUE(router->isOpen(AppWindow::manager)) << "the close happens on a later turn";
  // Runs the posted close alone. The closed window is released on a later turn, so its pointer can
  // still be read for the clean-up count below; runAll here could free it first.
  queue->runOne();
  EXPECT_FALSE(router->isOpen(AppWindow::manager));
  EXPECT_EQ(manager->willCloseCount, 1);
  // The permission was used up: a new manager window asks again.
  router->show(AppWindow::manager);
  open(AppWindow::manager)->performClose();
  EXPECT_TRUE(router->isOpen(AppWindow::manager));
  queue->runAll();
}

TEST_F(WindowRouterTest, ResultsCloseTheirWindowThenReport) {
  std::vector<std::string> events;
  router->onCommandSaved = [&](const std::string& alias) {
    // Records whether the editor is still open at the moment of the report. "closed" proves that
    // the window goes first, so a handler may show another window without it being closed
    // afterwards.
    events.push_back("saved " + alias + (router->isOpen(AppWindow::quickEditor) ? " open" : " closed"));
  };
  router->onReviewApplied = [&](std::int64_t count) { events.push_back("applied " + std::to_string(count)); };
  router->onRecovered = [&](std::int64_t count) { events.push_back("recovered " + std::to_string(count)); };
  router->show(AppWindow::quickEditor, QuickEditorRequest::newCommand(""));
  router->commandSaved("gh");
  router->show(AppWindow::review, ReviewReply{"{}"});
  router->reviewApplied(3);
  // No recovery window is open here, and the result is reported all the same.
  router->recovered(12);
  EXPECT_EQ(events, (std::vector<std::string>{"saved gh closed", "applied 3", "recovered 12"}));
  EXPECT_FALSE(router->isOpen(AppWindow::review));
  queue->runAll();
}

TEST_F(WindowRouterTest, ReviewEntryPoints) {
  // Without a work queue the call finishes before it returns. The result is an error or nothing,
  // and nothing also covers an empty drop.
  EXPECT_EQ(router->openReviewDroppedPaths({}), std::nullopt);
  EXPECT_TRUE(fake.calls().empty()) << "an empty drop sends nothing";

  // This reply also serves the import further down, so both calls succeed and each builds a review
  // window.
  fake.replyData("review.open", {{"session", 5}});
  EXPECT_EQ(router->openReviewDroppedPaths({"/a", "/b"}), std::nullopt);
  EXPECT_EQ(fake.calls().back().paramsJson(), (nlohmann::json{{"paths", {"/a", "/b"}}, {"source", "drop"}}));
  EXPECT_EQ(std::get<ReviewReply>(open(AppWindow::review)->request).bytes, R"({"session":5})");

  EXPECT_EQ(router->openReviewImportFile("/x.json"), std::nullopt);
  EXPECT_EQ(fake.calls().back().paramsJson(),
            (nlohmann::json{{"mode", "merge"}, {"path", "/x.json"}, {"source", "import_file"}}));

  fake.replyError("review.open", "invalid_argument", "不是可导入的文件");
  // The caller's parameters reach the same engine method, and the engine's error comes back as the
  // return value. The two windows counted below are those of the drop and the import.
  auto error = router->openReview({{"source", "services"}, {"paths", {"/c"}}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "不是可导入的文件");
  EXPECT_EQ(factory->built.size(), 2u) << "a failed open builds no window";
  queue->runAll();
}

// Paths from outside name bundles whose files may block a reader: the engine reads them off the main thread.
TEST_F(WindowRouterTest, DroppedPathsAreReviewedOffTheMainThread) {
  testing::ManualWorkQueue work;
  // From here on a drop takes two hops: the engine call runs on the work queue, then its result is
  // posted to the main queue. The test runs each by hand to check what has happened in between.
  router->setWorkQueue(&work);
  std::vector<std::string> errors;
  auto onError = [&](const EngineError& error) { errors.push_back(error.message); };

  fake.replyData("review.open", {{"session", 5}});
  router->openReviewDroppedPaths({"/a", "/b"}, onError);
  EXPECT_TRUE(fake.calls().empty());
  work.runAll();
  EXPECT_EQ(fake.calls().back().paramsJson(), (nlohmann::json{{"paths", {"/a", "/b"}}, {"source", "drop"}}));
  EXPECT_FALSE(router->isOpen(AppWindow::review)) << "the window opens on the main thread";
  queue->runAll();
  EXPECT_EQ(std::get<ReviewReply>(open(AppWindow::review)->request).bytes, R"({"session":5})");

  fake.replyError("review.open", "not_found", "找不到");
  router->openReviewDroppedPaths({"/c"}, onError);
  work.runAll();
  // The error waits for the main queue just as the window did, so the handler never runs on the
  // worker. The window count stays at the 1 built by the first drop.
  EXPECT_TRUE(errors.empty());
  queue->runAll();
  EXPECT_EQ(errors, std::vector<std::string>{"找不到"});
  EXPECT_EQ(factory->built.size(), 1u);
}

TEST_F(WindowRouterTest, TheQuitWaitsForEachHeldWindowsAnswer) {
  router->show(AppWindow::manager);
  router->show(AppWindow::account);
  open(AppWindow::manager)->holdsWork = true;
  open(AppWindow::account)->holdsWork = true;
  int quits = 0;
  // Windows are asked one at a time, and the callback runs only after the last one has closed.
  router->closeAllForQuit([&] { ++quits; });
  EXPECT_TRUE(router->isQuitHeld());
  // Which window is asked first is left open, so the test picks the one holding a confirm
  // callback.
  auto* first = open(AppWindow::manager)->heldConfirm ? open(AppWindow::manager) : open(AppWindow::account);
  first->heldConfirm();
  // Carries out the confirmed close and lets the quit move on to the next window, which then shows
  // its own prompt.
  queue->runAll();
  EXPECT_EQ(quits, 0) << "the other window asks next";
  // The first window is gone by now, so its route gives null and the other one is chosen.
  auto* second = open(AppWindow::manager) ? open(AppWindow::manager) : open(AppWindow::account);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(second->heldConfirm);
  second->heldConfirm();
  queue->runAll();
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(router->isOpen(AppWindow::manager));
  EXPECT_FALSE(router->isOpen(AppWindow::account));
}

// The quit's prompt dismissed by its keeping answer drops the quit; a prompt the user's own close brings up later
// belongs to that close, until a new quit asks again.
TEST_F(WindowRouterTest, OnlyThePromptTheQuitAskedHoldsTheQuit) {
  router->show(AppWindow::manager);
  auto* manager = open(AppWindow::manager);
  manager->holdsWork = true;
  int quits = 0;
  router->closeAllForQuit([&] { ++quits; });
  ASSERT_TRUE(router->isQuitHeld());

  // Clearing the callback stands for the user dismissing the prompt. With no prompt left up, the
  // router no longer counts the quit as held.
  manager->heldConfirm = nullptr;  // 返回编辑
  EXPECT_FALSE(router->isQuitHeld());
  manager->performClose();
  ASSERT_TRUE(manager->heldConfirm) << "the close asks";
  EXPECT_FALSE(router->isQuitHeld()) << "the prompt up is the close's own";

  // The prompt from the user's own close is still up. This new quit makes it its own, so
  // confirming it closes the window and finishes the quit.
  router->closeAllForQuit([&] { ++quits; });
  EXPECT_TRUE(router->isQuitHeld());
  manager->heldConfirm();
  queue->runAll();
  // One and not two: the callback of the dropped quit is never run.
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(router->isQuitHeld());
}

}  // namespace
}  // namespace quorvel_app
