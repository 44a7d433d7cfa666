/*
 * Drives ManagerModel through its public calls against a scripted engine and hand-run queues. A
 * test scripts the engine's answers, builds the model, lets the queues run with settle(), and then
 * checks rows, selection and recorded calls. Loads and searches ask the engine on the work queue
 * and hand their answers over on the main queue, so running the work queue alone freezes an answer
 * halfway. Replies must be scripted before the queue that asks for them runs.
 */
#include <gtest/gtest.h>

#include "quorvel_app/manager/manager_model.hpp"
#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

class ManagerListTest : public testing::EditorFixture {
 protected:
  // Settles before returning, so the first load is already answered. Tests that look at the state
  // before that load call ManagerModel::make directly.
  std::shared_ptr<ManagerModel> make() {
    auto model = ManagerModel::make(services());
    settle();
    return model;
  }
  // Keeps order and duplicates, so comparing with a literal list also checks the order of the
  // rows.
  static std::vector<std::int64_t> ids(const RowList& rows) {
    std::vector<std::int64_t> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
  }
};

TEST_F(ManagerListTest, RowMapping) {
  // Terminal and shortcut rows show their second argument as the target: "echo hi" from {"-lc",
  // "echo hi"} and "Focus" from {"run", "Focus"}. With "-lc" alone there is no second argument,
  // and the target is empty rather than "/bin/zsh".
  auto terminal = command(2, "t", "terminal", "/bin/zsh");
  terminal["args"] = {"-lc", "echo hi"};
  auto shortcut = command(3, "s", "shortcut", "/usr/bin/shortcuts");
  shortcut["args"] = {"run", "Focus"};
  auto lonely = command(4, "l", "terminal", "/bin/zsh");
  lonely["args"] = {"-lc"};
  auto bare = json{{"id", 5}};
  // Seven elements give five rows: the one without an id and the one whose id is the text "6" are
  // left out, while a bare id is enough to stay.
  library({command(1, "a"), json{{"alias", "no id"}}, json{{"id", "6"}}, terminal, shortcut, lonely, bare});
  auto model = make();
  // Must stop the test on a mismatch, because the checks below index up to row 4.
  ASSERT_EQ(ids(model->commands()), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(model->commands()[1].target, "echo hi");
  EXPECT_EQ(model->commands()[2].target, "Focus");
  EXPECT_EQ(model->commands()[3].target, "");
  // This row came from {"id": 5} alone, so these three checks pin the defaults for absent keys.
  EXPECT_TRUE(model->commands()[4].enabled);
  EXPECT_EQ(model->commands()[4].revision, 0);
  EXPECT_EQ(model->commands()[4].commandType, "");
  EXPECT_FALSE(model->error());
}

TEST_F(ManagerListTest, TheFirstLoadRunsInTheBackground) {
  library({command(1, "a"), command(2, "b")});
  auto model = ManagerModel::make(services());
  EXPECT_EQ(callCount("commands.list"), 0u);  // the window is not kept waiting
  EXPECT_FALSE(model->loaded());
  EXPECT_TRUE(model->commands().empty());
  settle();
  EXPECT_TRUE(model->loaded());
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(ManagerListTest, AFailedFirstLoadEndsTheLoadingWithItsError) {
  fake.replyError("commands.list", "database", "数据库操作失败");
  auto model = make();
  // A failure counts as loaded too; otherwise the window would go on showing a load that has
  // ended.
  EXPECT_TRUE(model->loaded());
  EXPECT_EQ(model->error(), "数据库操作失败");
}

TEST_F(ManagerListTest, AStaleFirstLoadIsDropped) {
  library({command(1, "a")});
  auto model = ManagerModel::make(services());
  EXPECT_TRUE(model->commands().empty());  // the rows of {1} are never shown
  std::vector<std::vector<std::int64_t>> shown;
  // Registered before any answer is delivered, so publishing the outdated rows even briefly would
  // add a {1} entry to the list.
  model->observe([&](ManagerProperty property) {
    if (property == ManagerProperty::commands) shown.push_back(ids(model->commands()));
  });
  workQueue->runAll();  // the first load has answered; its answer waits on the main queue
  // Has to come after the work queue ran: scripted earlier, the first load would itself have read
  // both rows and nothing would be stale.
  library({command(1, "a"), command(2, "b")});
  center.post(notification::commandsChanged);
  settle();
  EXPECT_EQ(shown, (std::vector<std::vector<std::int64_t>>{{1, 2}}));
  EXPECT_EQ(callCount("commands.list"), 2u);
}

TEST_F(ManagerListTest, OddRepliesAndFailures) {
  // A "commands" value that is not a list reads as an empty library, not as an error.
  fake.replyData("commands.list", {{"commands", 3}});
  auto model = make();
  EXPECT_TRUE(model->commands().empty());
  EXPECT_FALSE(model->error());

  library({command(1, "a")});
  model->reload();
  // An unreadable reply is an error, and the row from the last good load stays. The result is
  // checked without settle(), because reload() has finished when it returns.
  fake.reply("commands.list", "garbage");
  model->reload();
  EXPECT_EQ(model->error(), "返回数据格式不正确");
  EXPECT_EQ(model->commands().size(), 1u);

  fake.replyError("commands.list", "database", "数据库操作失败");
  model->reload();
  EXPECT_EQ(model->error(), "数据库操作失败");
  EXPECT_EQ(model->commands().size(), 1u);
  // The next good reply both replaces the rows and clears the message.
  library({command(1, "a"), command(2, "b")});
  model->reload();
  EXPECT_FALSE(model->error());
  EXPECT_EQ(model->commands().size(), 2u);
}

TEST_F(ManagerListTest, OneCallLoadsTheRowsAndTheCategories) {
  library({command(1, "a")}, {"Work", "家"});
  auto model = make();
  EXPECT_EQ(model->categories(), (std::vector<std::string>{"Work", "家"}));
  EXPECT_EQ(callCount("commands.list"), 1u);
  // The fixture scripts this method as well, so the zero shows that the names came with the rows.
  EXPECT_EQ(callCount("commands.categories"), 0u);
  EXPECT_EQ(fake.callsOf("commands.list").back().paramsJson(), json({{"filter", ""}, {"with_categories", true}}));
}

TEST_F(ManagerListTest, FilterReloadsOnlyOnChange) {
  auto model = make();
  auto before = callCount("commands.list");
  // The filter is already empty, so setting it again is no change and costs no call.
  model->setFilter("");
  settle();
  EXPECT_EQ(callCount("commands.list"), before);
  model->setFilter("g");
  settle();
  EXPECT_EQ(callCount("commands.list"), before + 1);
  // A search asks for ids only, since the model already holds the rows.
  EXPECT_EQ(fake.callsOf("commands.list").back().paramsJson(), json({{"filter", "g"}, {"ids_only", true}}));
}

TEST_F(ManagerListTest, SearchShowsTheHeldRowsTheEngineNamesWithoutWaiting) {
  library({command(1, "a"), command(2, "b"), command(3, "c")});
  auto model = make();
  // Scripted after make(), so the load received full rows and only the search receives ids. Of {3,
  // 1, 99}, 99 matches no held row, and 3 and 1 appear as {1, 3}.
  fake.replyData("commands.list", {{"ids", {3, 1, 99}}});
  model->setFilter("x");
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{1, 2, 3}));  // nothing waited for the engine
  settle();
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{1, 3}));  // held order; unknown ids left out
  model->setFilter("");
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{1, 2, 3}));  // the empty text needs no call
}

TEST_F(ManagerListTest, AnAnswerForATextTypedOverIsDropped) {
  library({command(1, "a"), command(2, "b"), command(3, "c")});
  auto model = make();
  fake.replyData("commands.list", {{"ids", {1}}});
  model->setFilter("a");
  workQueue->runAll();  // the engine answered for "a", the answer waits on the main queue
  fake.replyData("commands.list", {{"ids", {2}}});
  model->setFilter("b");
  // Delivers both waiting answers, {1} for "a" and {2} for "b"; only the one matching the current
  // text may change the rows.
  settle();
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{2}));
  model->setFilter("c");
  model->setFilter("cc");
  fake.replyData("commands.list", {{"ids", {3}}});
  settle();
  EXPECT_EQ(ids(model->commands()), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(fake.callsOf("commands.list").back().paramsJson(), json({{"filter", "cc"}, {"ids_only", true}}));
  EXPECT_EQ(callCount("commands.list"), 4u);  // the load, "a", "b", "cc": the queued "c" never asked
}

TEST_F(ManagerListTest, ReloadKeepsOnlyListedSelectionAndExistingCategory) {
  library({command(1, "a"), command(2, "b")}, {"Work"});
  auto model = make();
  model->setIsSelecting(true);
  model->toggle(1);
  model->toggle(2);
  model->setNav(ManagerNav::category("Work"));
  // Drops row 1 and renames the category in case only, so one reload tests both the selection and
  // the sidebar choice.
  library({command(2, "b")}, {"work"});
  model->reload();
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{2}));
  EXPECT_EQ(model->nav(), ManagerNav::all());  // a category differing in case counts as gone
}

TEST_F(ManagerListTest, VisibleRowsFollowTheSidebar) {
  auto off = command(2, "b");
  off["enabled"] = false;
  auto work = command(3, "c");
  work["category"] = "Work";
  library({command(1, "a"), off, work}, {"Work"});
  auto model = make();
  // The initial sidebar choice lists disabled rows too.
  EXPECT_EQ(ids(model->visibleCommands()), (std::vector<std::int64_t>{1, 2, 3}));
  model->setNav(ManagerNav::disabled());
  EXPECT_EQ(ids(model->visibleCommands()), (std::vector<std::int64_t>{2}));
  model->setNav(ManagerNav::category("Work"));
  EXPECT_EQ(ids(model->visibleCommands()), (std::vector<std::int64_t>{3}));
  // Category names are compared exactly, so "work" does not find the row filed under "Work".
  model->setNav(ManagerNav::category("work"));
  EXPECT_TRUE(model->visibleCommands().empty());
}

TEST_F(ManagerListTest, SelectAllTouchesVisibleRowsOnly) {
  auto off = command(2, "b");
  off["enabled"] = false;
  auto off2 = command(3, "c");
  off2["enabled"] = false;
  library({command(1, "a"), off, off2});
  auto model = make();
  model->setIsSelecting(true);
  // Row 1 is selected while visible, then hidden by the sidebar change below. It has to survive
  // both select-all calls.
  model->toggle(1);
  model->setNav(ManagerNav::disabled());
  model->toggle(2);
  model->toggleSelectAll();  // one visible row unselected: select both
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1, 2, 3}));
  model->toggleSelectAll();  // all visible selected: unselect the visible ones only
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1}));
  model->setIsSelecting(false);
  EXPECT_TRUE(model->selection().empty());
}

TEST_F(ManagerListTest, CommandsChangedNotificationReloadsUntilTheModelIsGone) {
  auto model = make();
  // Taken after the first load, so the counts below measure only what the notifications cause.
  auto before = callCount("commands.list");
  center.post(notification::commandsChanged);
  settle();
  EXPECT_EQ(callCount("commands.list"), before + 1);
  model.reset();
  settle();
  center.post(notification::commandsChanged);
  EXPECT_EQ(callCount("commands.list"), before + 1);
}

TEST_F(ManagerListTest, AccountLine) {
  // Replaces the signed-out entry that the fixture scripts by default, before the model can ask
  // for it.
  fake.replyData("account.state", {{"entry", {{"text", "已同步"}, {"tone", "success"}, {"email", "a@b.c"}}}});
  auto model = ManagerModel::make(services());
  EXPECT_FALSE(model->accountEntry());  // answered later, on the main queue
  settle();
  ASSERT_TRUE(model->accountEntry());
  EXPECT_EQ(*model->accountEntry(), (AccountEntry{"已同步", "success", "a@b.c"}));
  EXPECT_FALSE(model->accountEntryHidden());
  // After the list's load.
  EXPECT_EQ(workQueue->priorities(), (std::vector<WorkPriority>{WorkPriority::userInitiated, WorkPriority::utility}));

  Settings hidden;
  hidden.accountEntryHidden = true;
  fake.replyData("settings.get", hidden.toJson());
  // The entry shown so far must disappear when its refresh fails, rather than linger as outdated
  // text.
  fake.replyError("account.state", "network", "网络不可用");
  center.post(notification::syncStatus);
  settle();
  EXPECT_TRUE(model->accountEntryHidden());
  EXPECT_FALSE(model->accountEntry());

  // Unreadable settings fall back to showing the account line, even though the last good ones hid
  // it.
  fake.replyError("settings.get", "io", "读写文件失败");
  center.post(notification::settingsChanged);
  settle();
  EXPECT_FALSE(model->accountEntryHidden());
}

}  // namespace
}  // namespace quorvel_app::manager
