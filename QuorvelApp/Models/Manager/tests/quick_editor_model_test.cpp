/*
 * Follows QuickEditorModel from a request through its draft to a save. load() has its result when
 * it returns, so those tests check at once, while save() works through the queues and needs
 * settle() before its outcome shows. File picks stay open until the test answers them through the
 * fake picker, which allows a cancel, or an answer after the model is gone.
 */
#include "quorvel_app/manager/quick_editor_model.hpp"

#include <gtest/gtest.h>

#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

class QuickEditorTest : public testing::EditorFixture {
 protected:
  // Built after the base constructor has opened the engine and scripted the settings. Replies
  // scripted in a test body still arrive in time, because the tests ask for drafts only through
  // load().
  std::shared_ptr<QuickEditorModel> model = QuickEditorModel::make(services());
};

TEST_F(QuickEditorTest, EachRequestSendsOnlyItsParameters) {
  fake.replyData("commands.draft_for_item", command(0, "q"));
  fake.replyData("commands.get", command(5, "five"));
  // An empty query is still sent as "query": "", while an alias request uses the same method with
  // "key" instead. The last of the three loads decides the draft.
  model->load(QuickEditorRequest::newCommand(""));
  model->load(QuickEditorRequest::alias("app:com.x"));
  model->load(QuickEditorRequest::edit(5));
  auto drafts = fake.callsOf("commands.draft_for_item");
  ASSERT_EQ(drafts.size(), 2u);
  EXPECT_EQ(drafts[0].paramsJson(), json({{"query", ""}}));
  EXPECT_EQ(drafts[1].paramsJson(), json({{"key", "app:com.x"}}));
  EXPECT_EQ(fake.callsOf("commands.get").at(0).paramsJson(), json({{"id", 5}}));
  ASSERT_TRUE(model->draft());
  EXPECT_EQ(model->draft()->alias, "five");
  // Comes from the settings scripted by the fixture, not from the command.
  EXPECT_EQ(model->draft()->defaultTerminal, "com.example.Term");
}

TEST_F(QuickEditorTest, LoadFailuresShowTheMessageAndNoDraft) {
  fake.replyError("commands.get", "not_found", "这条命令已不存在");
  model->load(QuickEditorRequest::edit(9));
  EXPECT_EQ(model->error(), "这条命令已不存在");
  EXPECT_FALSE(model->draft());

  // A fresh model, so the message checked below cannot be left over from the first failure.
  auto other = QuickEditorModel::make(services());
  // An array where a command object is expected counts as a malformed reply and leaves no draft.
  fake.replyData("commands.draft_for_item", json::array({1}));
  other->load(QuickEditorRequest::newCommand("x"));
  EXPECT_EQ(other->error(), "返回数据格式不正确");
  EXPECT_FALSE(other->draft());
}

TEST_F(QuickEditorTest, FailingSettingsFallBackToTheSystemTerminal) {
  fake.replyError("settings.get", "io", "读写文件失败");
  fake.replyData("commands.draft_for_item", command(0, ""));
  model->load(QuickEditorRequest::newCommand(""));
  // The settings failure is absorbed: the draft still opens, with a fallback terminal and no
  // message.
  EXPECT_EQ(model->draft()->defaultTerminal, "com.apple.Terminal");
  EXPECT_FALSE(model->error());
}

TEST_F(QuickEditorTest, SaveOnceReportsTheTrimmedAlias) {
  fake.replyData("commands.draft_for_item", command(0, ""));
  fake.replyData("commands.save", {{"command", command(3, "gh")}});
  model->load(QuickEditorRequest::newCommand(""));
  model->editDraft([](CommandDraft& draft) { draft.alias = " gh"; });
  std::vector<std::string> saved;
  model->save([&](const std::string& alias) { saved.push_back(alias); });
  // Comes while the first save is still queued, so it is ignored entirely: one engine call and one
  // report, not two.
  model->save([&](const std::string& alias) { saved.push_back(alias); });
  EXPECT_TRUE(model->saving());
  settle();
  EXPECT_EQ(callCount("commands.save"), 1u);
  EXPECT_EQ(saved, std::vector<std::string>{"gh"});
  EXPECT_FALSE(model->saving());
  EXPECT_EQ(workQueue->priorities().back(), WorkPriority::userInitiated);
}

TEST_F(QuickEditorTest, FailedSaveKeepsEditsAndClearsTheMessageOnRetry) {
  fake.replyData("commands.draft_for_item", command(0, ""));
  fake.replyError("commands.save", "invalid_argument", "程序需要填写可执行文件的完整路径（以 / 开头）");
  model->load(QuickEditorRequest::newCommand(""));
  model->editDraft([](CommandDraft& draft) { draft.alias = "x"; });
  bool called = false;
  model->save([&](const std::string&) { called = true; });
  settle();
  EXPECT_FALSE(called);
  EXPECT_EQ(model->error(), "程序需要填写可执行文件的完整路径（以 / 开头）");
  EXPECT_EQ(model->draft()->alias, "x");
  // The old message must go as soon as the retry starts, so this is checked before any queue runs.
  model->save([&](const std::string&) { called = true; });
  EXPECT_FALSE(model->error());
}

// The command was stored but its binding was not: the draft must name the stored command, or saving again would
// be refused as a taken alias.
TEST_F(QuickEditorTest, BindingFailureAdoptsTheStoredCommand) {
  const std::string message = "命令已保存，但打开方式或终端设置没能保存，请再编辑一次这条命令";
  fake.replyData("commands.draft_for_item", command(0, ""));
  fake.replyError("commands.save", "database", message);
  model->load(QuickEditorRequest::newCommand(""));
  model->editDraft([](CommandDraft& draft) {
    // The trailing blank separates typed text from stored text: the lookup below sends "ed", yet
    // the draft keeps "ed ".
    draft.alias = "ed ";
    draft.setKind(CommandKind::openWith);
  });
  auto stored = command(21, "ed", "open_with");
  stored["revision"] = 5;
  // "edit" also contains the searched text and comes first, so the model has to pick the row whose
  // alias equals "ed", not the first one returned.
  library({command(3, "edit"), stored});
  bool called = false;
  model->save([&](const std::string&) { called = true; });
  settle();
  EXPECT_FALSE(called);
  EXPECT_EQ(model->error(), message);
  EXPECT_EQ(fake.callsOf("commands.list").at(0).paramsJson(), json({{"filter", "ed"}}));
  ASSERT_TRUE(model->draft());
  // Id and revision are taken over from the stored row, so the next save updates command 21
  // instead of creating another.
  EXPECT_EQ(model->draft()->id(), 21);
  EXPECT_EQ(model->draft()->raw["revision"], 5);
  EXPECT_EQ(model->draft()->alias, "ed ");
  EXPECT_EQ(model->draft()->commandType, "open_with");
}

TEST_F(QuickEditorTest, UnchangedWritesNotifyNobodyButDraftWritesAlways) {
  fake.replyData("commands.draft_for_item", command(0, ""));
  model->load(QuickEditorRequest::newCommand(""));
  std::vector<QuickEditorProperty> told;
  // Observing starts after the load, so its notifications are not counted.
  model->observe([&](QuickEditorProperty property) { told.push_back(property); });
  // Changes nothing, yet is still announced as a draft write. The failing save then adds saving
  // on, saving off and the error; no error notice comes at its start, because there was no message
  // to clear.
  model->editDraft([](CommandDraft&) {});
  fake.replyError("commands.save", "busy", "保存超时，请稍后重试");
  model->save({});
  settle();
  EXPECT_EQ(told, (std::vector<QuickEditorProperty>{QuickEditorProperty::draft, QuickEditorProperty::saving,
                                                    QuickEditorProperty::saving, QuickEditorProperty::error}));
}

TEST_F(QuickEditorTest, TerminalChoicesAndPickedApplications) {
  // Lets the path picked at the end be resolved to this bundle identifier.
  apps->install("com.example.Warp", "/Applications/Warp.app");
  fake.replyData("commands.draft_for_item", command(0, "", "url", "https://x"));
  model->load(QuickEditorRequest::newCommand(""));
  model->chooseTerminal(TerminalChoice::iterm);
  EXPECT_EQ(model->draft()->bindingRole, "in_terminal");
  EXPECT_EQ(model->draft()->bindingValue, "com.googlecode.iterm2");
  // A url command remembers the terminal choice in its draft but saves a null binding.
  EXPECT_EQ(json::parse(model->draft()->saveParams())["command"]["binding"], nullptr);

  // Only opens the picker; the binding keeps its value until an application is chosen, so
  // cancelling leaves iTerm in place.
  model->chooseTerminal(TerminalChoice::other);
  ASSERT_EQ(picker->requests.size(), 1u);
  EXPECT_EQ(picker->requests[0].options, FilePickerOptions::applications());
  picker->cancel();
  EXPECT_EQ(model->draft()->bindingValue, "com.googlecode.iterm2");
  model->chooseTerminal(TerminalChoice::other);
  picker->choose("/Applications/Warp.app");
  EXPECT_EQ(model->draft()->bindingValue, "com.example.Warp");
}

TEST_F(QuickEditorTest, APickAfterTheModelIsGoneChangesNothing) {
  fake.replyData("commands.draft_for_item", command(0, ""));
  model->load(QuickEditorRequest::newCommand(""));
  model->pickTarget();
  ASSERT_EQ(picker->requests.size(), 1u);
  EXPECT_TRUE(picker->requests[0].options.directories);  // a path command may pick folders
  // Releases the test's reference while the picker still holds its callback.
  model.reset();
  picker->choose("/tmp/chosen");  // must not crash or reach a dead model
  SUCCEED();
}

}  // namespace
}  // namespace quorvel_app::manager
