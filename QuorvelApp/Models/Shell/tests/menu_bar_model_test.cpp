// The menu-bar item's rows and the rescan entry's life, with a manual work queue and a fake clock.
#include <gtest/gtest.h>

#include "quorvel_app/shell/launch_options.hpp"
#include "quorvel_app/shell/menu_bar_model.hpp"
#include "quorvel_app/shell/testing/fake_clock.hpp"
#include "quorvel_app/shell/testing/fake_engine.hpp"
#include "quorvel_app/shell/testing/manual_main_queue.hpp"
#include "quorvel_app/shell/testing/manual_work_queue.hpp"

namespace quorvel_app {
namespace {

using testing::FakeClock;
using testing::FakeEngine;
using testing::ManualMainQueue;
using testing::ManualWorkQueue;

// Checks the rows a menu model builds, the callbacks its actions reach, and the path of a rescan
// from start to reset. A rescan passes through three hand-driven parts: the work queue holds the
// engine call, the main queue applies the answer, and the clock ends the result message. Nothing
// moves until a test runs one of them, so the title can be read at each stage. Whole menus are
// compared as lists of titles, with separators shown as dashes.
std::vector<std::string> titles(const std::vector<MenuRow>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.separator ? "---" : row.title);
  return out;
}

class MenuBarModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reader is set on AppMode itself, not on an object of this fixture, so TearDown has to
    // clear it or the "prod" answer would reach later tests.
    AppMode::setInfoReader([] { return std::optional<std::string>("prod"); });
  }
  void TearDown() override { AppMode::setInfoReader(nullptr); }

  // Members are built in declaration order. The queue, work queue, clock, fake and action list
  // must stay above the engine and menu that use them, and destruction then runs the other way
  // round.
  std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
  ManualWorkQueue work;
  FakeClock clock;
  FakeEngine fake;
  std::shared_ptr<Engine> engine = fake.open(queue);
  std::vector<std::string> actions;
  std::shared_ptr<MenuBarModel> menu =
      MenuBarModel::create(engine,
                           {[this] { actions.push_back("launcher"); }, [this] { actions.push_back("settings"); },
                            [this] { actions.push_back("manager"); }, [this] { actions.push_back("quit"); }},
                           *queue, work, clock);

  const MenuRow& rescanRow() {
    // The rows are kept in a member so that the returned reference outlives this call. The next
    // call replaces them, so a reference must not be held across two calls.
    rows = menu->rows();
    for (const auto& row : rows) {
      if (row.action == MenuAction::rescan) return row;
    }
    throw std::logic_error("no rescan row");
  }
  std::vector<MenuRow> rows;
};

TEST_F(MenuBarModelTest, RowsWithAnAccountLine) {
  menu->hotkeyText = "⌥Space";
  menu->accountStatus = "已同步";
  EXPECT_EQ(titles(menu->rows()),
            (std::vector<std::string>{"已同步", "---", "显示启动器 ⌥Space", "命令管理器…", "设置…", "账户与同步…",
                                      "立即重新扫描应用", "---", "热键：⌥Space（已生效）", "---", "退出 Quorvel"}));
  auto all = menu->rows();
  // Rows 0 and 8 are the account line and the hotkey line, which only inform and cannot be chosen.
  EXPECT_FALSE(all[0].enabled);
  EXPECT_EQ(all[3].keyEquivalent, "l");
  EXPECT_EQ(all[4].keyEquivalent, ",");
  EXPECT_EQ(all[10].keyEquivalent, "q");
  EXPECT_EQ(all[10].action, MenuAction::quit);
  EXPECT_FALSE(all[8].enabled);
}

TEST_F(MenuBarModelTest, HiddenAccountRemovesLineAndEntry) {
  menu->accountStatus = "已同步";
  menu->accountHidden = true;
  menu->hotkeyRegistered = false;
  EXPECT_EQ(titles(menu->rows()),
            (std::vector<std::string>{"显示启动器 ", "命令管理器…", "设置…", "立即重新扫描应用", "---",
                                      "热键注册失败，请在设置中更换", "---", "退出 Quorvel"}));
  menu->accountHidden = false;
  menu->accountStatus.reset();
  // With the account shown but no status, only the status line and its separator stay away. The
  // account entry is back at index 3, after launcher, manager and settings.
  EXPECT_EQ(titles(menu->rows()).front(), "显示启动器 ");
  EXPECT_EQ(titles(menu->rows())[3], "账户与同步…");
}

TEST_F(MenuBarModelTest, ActionsReachTheirCallbacks) {
  menu->trigger(MenuAction::showLauncher);
  menu->trigger(MenuAction::openManager);
  menu->trigger(MenuAction::openSettings);
  menu->trigger(MenuAction::openAccount);  // no callback yet: nothing
  menu->onOpenAccount = [this] { actions.push_back("account"); };
  menu->trigger(MenuAction::openAccount);
  menu->trigger(MenuAction::quit);
  EXPECT_EQ(actions, (std::vector<std::string>{"launcher", "manager", "settings", "account", "quit"}));
}

TEST_F(MenuBarModelTest, RescanShowsProgressThenTheCountForThreeSeconds) {
  int rebuilds = 0;
  menu->onChanged = [&] { ++rebuilds; };
  // Zero apps is a valid count, so it must show as a result and not as a failure.
  fake.replyData("catalog.rescan", {{"apps", 0}, {"added", 0}, {"removed", 0}, {"ms", 12}});
  menu->trigger(MenuAction::rescan);
  EXPECT_EQ(rescanRow().title, "正在扫描应用…");
  EXPECT_FALSE(rescanRow().enabled);
  menu->startRescan();  // a second rescan cannot start
  EXPECT_EQ(work.pending(), 1u);
  EXPECT_EQ(work.priorities().front(), WorkPriority::userInitiated);
  work.runAll();
  EXPECT_EQ(rescanRow().title, "正在扫描应用…") << "the result is applied on the main queue";
  queue->runAll();
  EXPECT_EQ(rescanRow().title, "已发现 0 个应用");
  EXPECT_FALSE(rescanRow().enabled);
  // The message lasts 3000 ms from the moment the result was applied: at 2999 it still stands, and
  // one more millisecond restores the normal title.
  clock.advanceMs(2999);
  EXPECT_EQ(rescanRow().title, "已发现 0 个应用");
  clock.advanceMs(1);
  EXPECT_EQ(rescanRow().title, "立即重新扫描应用");
  EXPECT_TRUE(rescanRow().enabled);
  // The three changes are the start, the applied result and the reset. The refused second start
  // reports none.
  EXPECT_EQ(rebuilds, 3);
  EXPECT_EQ(fake.callsOf("catalog.rescan").size(), 1u);
}

TEST_F(MenuBarModelTest, FailedRescan) {
  // The three replies fail in different ways: an error envelope, a success without data, and a
  // count of the wrong type. All end in the same title, and each further pass shows that a failed
  // scan can be started again.
  for (const char* reply : {R"({"ok":false,"error":{"code":"io","message":"读写文件失败"}})", R"({"ok":true})",
                            R"({"ok":true,"data":{"apps":"many"}})"}) {
    fake.reply("catalog.rescan", reply);
    menu->startRescan();
    work.runAll();
    queue->runAll();
    EXPECT_EQ(rescanRow().title, "重新扫描失败") << reply;
    clock.advanceMs(3000);
    EXPECT_EQ(rescanRow().title, "立即重新扫描应用");
  }
}

TEST_F(MenuBarModelTest, AGoneModelIgnoresTheLateResult) {
  fake.replyData("catalog.rescan", {{"apps", 4}});
  menu->startRescan();
  // The engine call is still queued when the model goes. The queue, work queue and clock live on,
  // so the late steps do run, and the test passes if they get through without the model.
  menu.reset();
  work.runAll();
  queue->runAll();
  clock.advanceMs(5000);
  SUCCEED();
}

}  // namespace
}  // namespace quorvel_app
