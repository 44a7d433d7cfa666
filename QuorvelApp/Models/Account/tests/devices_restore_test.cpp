/*
 * Drives the account model through its device list and its restore wizard against a scripted
 * engine. A test first scripts replies on fake, then calls the model, then drains, because
 * requests and their replies are queued and the model shows only its loading state until then. The
 * checks cover both ends: the parameters the engine received and the page, step, toast or notice
 * the model ended on. A reply has to be scripted before the drain that consumes it, and scripting
 * the same call again changes what later requests get.
 */
#include "support/account_fixture.hpp"

namespace quorvel_app::account::testing {
namespace {

// The removed flag is derived, not passed: a row counts as removed when it is not the current
// device but still has a space. So d3 with space "s3" is removed, d2 with no space is not, and d1
// with "s1" is not because it is current.
json deviceJson(const std::string& id, const std::string& name, bool current, std::optional<std::string> space) {
  return {{"device_id", id},
          {"space_id", space ? json(*space) : json(nullptr)},
          {"name", name},
          {"platform", "macos"},
          {"platform_text", "macOS"},
          {"current", current},
          {"removed", !current && space.has_value()},
          {"last_sync_text", "还没有同步"},
          {"created_text", "2026-01-02"},
          {"record_count", 7},
          {"remove_title", "移除「" + name + "」？"},
          {"remove_message", "m"}};
}

// The device id follows the index, so index 1 gives "d1"; a test that moves a named device to
// another index changes its id as well.
json sourceJson(int index, const std::string& name) {
  return {{"index", index},
          {"device_id", "d" + std::to_string(index)},
          {"name", name},
          {"platform", "macos"},
          {"platform_text", "macOS"},
          {"same_platform", true},
          {"current", false},
          {"last_sync_text", "最后同步 刚刚"},
          {"record_count", 5},
          {"note", ""}};
}

// The takeover pair disagrees on purpose of the checks below: the default is true while the choice
// is not allowed, so a model that copied the default alone would be caught. The replace pair
// agrees, and is expected to be preselected.
const json optionsJson = {{"ask_device", true},
                          {"takeover_allowed", false},
                          {"takeover_default", true},
                          {"replace_allowed", true},
                          {"replace_default", true}};

class AccountDevices : public AccountFixture {};

TEST_F(AccountDevices, ListsRenamesAndSortsTheDevices) {
  fake.replyData(
      "account.devices.list",
      {{"devices", {deviceJson("d1", "书房", true, "s1"), deviceJson("d2", "旧电脑", false, std::nullopt)}}});
  fake.replyOk("account.devices.rename");
  model->openDevices();
  EXPECT_EQ(model->page(), AccountPage::devices);
  // Checked before the drain, while the list request is still queued.
  EXPECT_TRUE(model->devicesLoading());
  drain();
  EXPECT_EQ(lastParams("account.devices.list"), (json{{"oldest_first", false}}));
  ASSERT_TRUE(model->devices());
  EXPECT_EQ(model->devices()->devices.size(), 2u);
  EXPECT_TRUE(model->devicesLoaded());

  // Starting a rename copies the row's current name into the edit field; nothing is sent until
  // saveRename.
  model->startRename(model->devices()->devices[1]);
  EXPECT_EQ(model->renameText(), "旧电脑");
  model->renameText.set(" 新名字 ");
  model->saveRename();
  drain();
  // The name reaches the engine with its outer blanks, so the model does not trim here, unlike the
  // address at sign-in.
  EXPECT_EQ(lastParams("account.devices.rename"), (json{{"device_id", "d2"}, {"name", " 新名字 "}}));
  EXPECT_FALSE(model->renameId());
  EXPECT_EQ(model->toast().message(), "设备名称已保存");
  // One call came from opening the page and one from the saved rename, which rereads the list.
  EXPECT_EQ(callCount("account.devices.list"), 2u);

  model->toggleSort();
  drain();
  EXPECT_EQ(lastParams("account.devices.list"), (json{{"oldest_first", true}}));
}

TEST_F(AccountDevices, RemovingAnotherDeviceReloadsRemovingThisMacLeavesThePage) {
  fake.replyData("account.devices.list", {{"devices", json::array()}});
  // Removal answers with an account state, and the page named in it decides where the window goes.
  // "overview" leaves the devices page open, while "setup" further down moves away from it.
  fake.replyData("account.devices.remove", stateJson("overview"));
  fake.replyData("account.overview", overviewJson());
  model->page.set(AccountPage::devices);
  auto other = DeviceRow::fromJson(deviceJson("d2", "旧电脑", false, std::nullopt));
  model->confirmRemoveDevice(other);
  ASSERT_TRUE(model->confirm());
  EXPECT_EQ(model->confirm()->title, "移除「旧电脑」？");
  EXPECT_EQ(model->confirm()->primary, "移除");
  EXPECT_TRUE(model->confirm()->danger);
  // The dialog carries the request as its action, so the test confirms by calling it.
  model->confirm()->action();
  drain();
  EXPECT_EQ(lastParams("account.devices.remove"), (json{{"device_id", "d2"}}));
  EXPECT_EQ(model->toast().message(), "已移除「旧电脑」");
  EXPECT_EQ(model->page(), AccountPage::devices);

  // Replaces the earlier scripted reply: removing the current device now yields a state on the
  // setup page, and the window must follow it.
  fake.replyData("account.devices.remove", stateJson("setup"));
  model->confirmRemoveDevice(DeviceRow::fromJson(deviceJson("d1", "书房", true, "s1")));
  model->confirm()->action();
  drain();
  EXPECT_EQ(model->page(), AccountPage::setup);
}

TEST_F(AccountDevices, DeletesCloudDataOnlyOfARowWithASpace) {
  // The request names a space, not a device, so a row without one has nothing to delete and no
  // dialog opens.
  model->confirmDeleteDeviceData(DeviceRow::fromJson(deviceJson("d2", "旧电脑", false, std::nullopt)));
  EXPECT_FALSE(model->confirm());
  fake.replyOk("account.devices.delete_data");
  fake.replyData("account.devices.list", {{"devices", json::array()}});
  model->confirmDeleteDeviceData(DeviceRow::fromJson(deviceJson("d3", "旧电脑", false, "s3")));
  ASSERT_TRUE(model->confirm());
  EXPECT_EQ(model->confirm()->title, "删除「旧电脑」的云端数据？");
  // The 7 in the text is the record_count that deviceJson gives every row.
  EXPECT_EQ(model->confirm()->message,
            "云端保存的 7 条命令和全部历史版本会被永久删除，无法恢复。其他设备和本机的命令不受影响。");
  model->confirm()->action();
  drain();
  // The space id "s3" is sent, not the device id "d3".
  EXPECT_EQ(lastParams("account.devices.delete_data"), (json{{"space_id", "s3"}}));
  EXPECT_EQ(model->toast().message(), "已删除「旧电脑」的云端数据");
}

class AccountRestore : public AccountFixture {
 protected:
  HistoryGroup group(int index, const std::string& name) { return {index, name, "macOS", false, {}}; }
  HistorySnapshot day(int index, const std::string& text) { return {index, text, 4}; }
  // Builds the version list from labels alone, using each label's position as its index: with
  // three labels the last one becomes version 2. The label order in a test therefore decides which
  // version index is expected.
  void scriptVersions(const json& labels) {
    json rows = json::array();
    for (std::size_t i = 0; i < labels.size(); ++i) rows.push_back({{"index", i}, {"label", labels[i]}});
    fake.replyData("account.restore.versions", {{"versions", rows}});
  }
};

TEST_F(AccountRestore, HistoryJumpLandsOnTheModeStep) {
  fake.replyData("account.restore.sources",
                 {{"enabled", true}, {"sources", {sourceJson(0, "书房"), sourceJson(1, "旧电脑")}}});
  scriptVersions({"最新状态", "3 月 1 日", "3 月 2 日"});
  fake.replyData("account.restore.options", optionsJson);
  // Source 1 and version 2 agree with the scripted lists by index as well as by text, so this is
  // the plain case where nothing has moved.
  model->restoreFromHistory(group(1, "旧电脑"), day(2, "3 月 2 日"));
  EXPECT_EQ(model->restoreLoadingMessage(), "正在读取版本…");
  drain();
  EXPECT_EQ(lastParams("account.restore.versions"), (json{{"source", 1}}));
  EXPECT_EQ(model->page(), AccountPage::restore);
  // The jump passes the source and version steps without a restoreNext call, since both choices
  // are known from the clicked row.
  EXPECT_EQ(model->restoreStep(), 2);
  EXPECT_EQ(model->sourceIndex(), 1);
  EXPECT_EQ(model->versionIndex(), 2);
  EXPECT_FALSE(model->takeover());  // not allowed, never preselected
  EXPECT_TRUE(model->replace());
}

TEST_F(AccountRestore, HistoryJumpFollowsTheClickedDeviceAndDayWhenPositionsMoved) {
  // The clicked device was at 0 and the day at 1; both moved one down since.
  fake.replyData("account.restore.sources",
                 {{"enabled", true}, {"sources", {sourceJson(0, "新设备"), sourceJson(1, "旧电脑")}}});
  // The clicked indexes 0 and 1 now belong to another device and another day. Matching by name and
  // label gives source 1 and version 2; trusting the old indexes would restore the wrong data.
  scriptVersions({"最新状态", "3 月 3 日", "3 月 1 日"});
  fake.replyData("account.restore.options", optionsJson);
  model->restoreFromHistory(group(0, "旧电脑"), day(1, "3 月 1 日"));
  drain();
  EXPECT_EQ(model->sourceIndex(), 1);
  EXPECT_EQ(model->versionIndex(), 2);
  EXPECT_EQ(lastParams("account.restore.options"), (json{{"source", 1}}));
}

TEST_F(AccountRestore, HistoryJumpStaysWhenTheDeviceOrDayIsGone) {
  struct Case {
    json sources;
    json labels;
    std::string notice;
  };
  // In both cases the clicked indexes 0 and 1 still exist in the lists, but one of the texts
  // differs. A lookup by index alone would succeed here, so these rows prove that the name and the
  // label have to match.
  const std::vector<Case> cases = {
      {{sourceJson(0, "书房")}, {"最新状态", "3 月 1 日"}, "没有这台设备，请重新选择"},
      {{sourceJson(0, "旧电脑")}, {"最新状态", "3 月 5 日"}, "没有这个版本，请重新选择"},
  };
  fake.replyData("account.restore.options", optionsJson);
  for (const auto& c : cases) {
    // Reset for each case, so that staying on the history page is checked from the same start.
    model->page.set(AccountPage::history);
    fake.replyData("account.restore.sources", {{"enabled", true}, {"sources", c.sources}});
    scriptVersions(c.labels);
    model->restoreFromHistory(group(0, "旧电脑"), day(1, "3 月 1 日"));
    drain();
    EXPECT_EQ(model->page(), AccountPage::history);
    EXPECT_EQ(noticeTitle(), c.notice);
  }
  // Both jumps end before the mode step, so its options are not requested even though a reply is
  // ready.
  EXPECT_EQ(callCount("account.restore.options"), 0u);
}

TEST_F(AccountRestore, WizardStepsAndStartOpensTheReview) {
  // The reply has enabled set to false, and the wizard still goes through to the end.
  fake.replyData("account.restore.sources", {{"enabled", false}, {"sources", {sourceJson(0, "书房")}}});
  scriptVersions({"最新状态", "3 月 1 日"});
  fake.replyData("account.restore.options", optionsJson);
  // Session 9 links the two replies: start returns it, review.state is asked with it, and the
  // review is opened from that answer. The undecodable count of 2 becomes the warning notice.
  fake.replyData("account.restore.start", {{"session", 9}, {"summary", "s"}, {"undecodable", 2}});
  fake.replyData("review.state", {{"session", 9}, {"rows", json::array()}});
  std::string opened;
  model->openReview = [&](const std::string& bytes) { opened = bytes; };

  model->openRestore();
  EXPECT_EQ(model->restoreLoadingMessage(), "正在读取可恢复设备…");
  drain();
  EXPECT_TRUE(model->restoreLoaded());
  model->restoreNext();  // no source chosen yet
  drain();
  EXPECT_EQ(callCount("account.restore.versions"), 0u);
  model->sourceIndex.set(0);
  model->restoreNext();
  drain();
  EXPECT_EQ(model->restoreStep(), 1);
  model->versionIndex.set(1);
  model->restoreNext();
  // No drain is needed between these steps, so moving on from a chosen version does not wait for a
  // reply.
  EXPECT_EQ(model->restoreStep(), 2);
  model->restoreBack();
  EXPECT_EQ(model->restoreStep(), 1);
  EXPECT_EQ(model->versionIndex(), 1);
  model->restoreNext();
  // Overrides the preselected true, which must then show up as false in the start parameters.
  model->replace.set(false);
  model->restoreNext();
  drain();
  EXPECT_EQ(lastParams("account.restore.start"),
            (json{{"source", 0}, {"version", 1}, {"takeover", false}, {"replace", false}}));
  EXPECT_EQ(lastParams("review.state"), (json{{"session", 9}}));
  EXPECT_EQ(json::parse(opened)["session"], 9);
  EXPECT_EQ(noticeTitle(), "有 2 条需要更新客户端才能读取");
  EXPECT_EQ(model->info()->tone, Tone::warning);
}

TEST_F(AccountRestore, FinishedRestoreJoinsOrWarns) {
  fake.replyData("account.overview", overviewJson());
  model->page.set(AccountPage::restore);
  // A join that worked leaves the restore page for the one in the state and reports by toast.
  model->restoreFinished(CloudJoin{true, AccountState::fromJson(stateJson("overview")), std::nullopt});
  EXPECT_EQ(model->page(), AccountPage::overview);
  EXPECT_EQ(model->toast().message(), "命令已恢复，正在同步");

  model->page.set(AccountPage::restore);
  // The state again says "overview", yet the page must stay: joined being false wins, and the join
  // error becomes the notice's message.
  model->restoreFinished(CloudJoin{false, AccountState::fromJson(stateJson("overview")), "被拒绝"});
  EXPECT_EQ(model->page(), AccountPage::restore);
  EXPECT_EQ(noticeTitle(), "命令已恢复，但没能开通同步");
  EXPECT_EQ(model->info()->message, "被拒绝");
}

}  // namespace
}  // namespace quorvel_app::account::testing
