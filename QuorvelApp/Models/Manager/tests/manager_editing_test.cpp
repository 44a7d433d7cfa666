/*
 * Follows one command through the editor of ManagerModel: opening, editing, guarding unsaved
 * edits, saving, reverting and deleting. Opening fills the draft and a baseline, and a draft whose
 * save parameters differ from that baseline counts as unsaved. Leaving such a draft is held as a
 * pending action until resolvePending() answers it. Loads finish within select(), so tests read
 * the draft at once, while saves and deletes leave the model busy until settle(). Id 0 stands for
 * a new command that is not stored yet.
 */
#include <gtest/gtest.h>

#include "quorvel_app/manager/manager_model.hpp"
#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

// Provides a model with commands 1 and 2 listed and nothing open. Tests replace single engine
// replies where they need another answer.
class ManagerEditingTest : public testing::EditorFixture {
 protected:
  ManagerEditingTest() {
    library({command(1, "one"), command(2, "two")});
    // Answers by id, so switching commands really changes the draft; any id other than 1 gets the
    // alias "two".
    fake.setHandler("commands.get", [](const std::string& params) {
      auto id = json::parse(params).at("id").get<std::int64_t>();
      return std::optional<std::string>(json({{"ok", true}, {"data", command(id, id == 1 ? "one" : "two")}}).dump());
    });
    fake.replyData("commands.draft_for_item", command(0, "proposed"));
    model = ManagerModel::make(services());
    settle();
  }
  // Needs an open draft. The stored title is empty, so this value always differs from the
  // baseline.
  void makeDirty() {
    model->editDraft([](CommandDraft& draft) { draft.title = "edited"; });
  }
  std::shared_ptr<ManagerModel> model;
};

// The unsaved-edits guard: what each action does to a clean and to a dirty draft of command 1.
struct GuardCase {
  const char* name;
  bool dirty;
  std::string action;   // "select2", "select1", "new", "close", "drop"
  std::string outcome;  // "opened", "pending", "nothing", "closed", "blocked", "review"
};

// Each case starts with command 1 freshly opened, so its outcome depends only on the draft's state
// and the one action.
class GuardTable : public ManagerEditingTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(GuardTable, Outcome) {
  const auto& row = GetParam();
  model->select(1);
  if (row.dirty) makeDirty();
  bool closed = false;
  std::vector<std::vector<std::string>> reviewed;
  model->openReview = [&](const std::vector<std::string>& paths) {
    reviewed.push_back(paths);
    return std::optional<EngineError>();
  };
  // Taken after command 1 was opened, so only a load caused by the action itself can change it.
  auto gets = callCount("commands.get");
  if (row.action == "select2") model->select(2);
  if (row.action == "select1") model->select(1);
  if (row.action == "new") model->select(0);
  // holdClose() returns true when it keeps the close back and stores the callback for later. On
  // false it has not taken over, and the caller closes at once, which is why the test sets the
  // flag itself.
  if (row.action == "close" && !model->holdClose([&] { closed = true; })) closed = true;
  if (row.action == "drop") model->handleDrop({"/tmp/a"});

  const std::string& want = row.outcome;
  // Each outcome is compared in both directions, so a row also fails when something else happens
  // besides what it names, such as a review opening while the switch is pending.
  EXPECT_EQ(model->pending().has_value(), want == "pending") << row.name;
  EXPECT_EQ(model->dropBlocked(), want == "blocked") << row.name;
  EXPECT_EQ(closed, want == "closed") << row.name;
  EXPECT_EQ(reviewed.size(), want == "review" ? 1u : 0u) << row.name;
  if (want == "opened") {
    EXPECT_NE(model->current(), std::optional<std::int64_t>(1)) << row.name;
  }
  // A held or refused action must leave the editor as it was: still command 1, and not even a load
  // request for the other one.
  if (want == "pending" || want == "nothing" || want == "blocked") {
    EXPECT_EQ(model->current(), std::optional<std::int64_t>(1)) << row.name;
    EXPECT_EQ(callCount("commands.get"), gets) << row.name;
  }
}

// Selecting the open command again leaves nothing, so it does nothing even with edits. A drop on a
// dirty draft is refused outright, whereas a switch or close waits for the user's answer.
INSTANTIATE_TEST_SUITE_P(Guard, GuardTable,
                         ::testing::Values(GuardCase{"clean_other", false, "select2", "opened"},
                                           GuardCase{"clean_same", false, "select1", "nothing"},
                                           GuardCase{"clean_new", false, "new", "opened"},
                                           GuardCase{"clean_close", false, "close", "closed"},
                                           GuardCase{"clean_drop", false, "drop", "review"},
                                           GuardCase{"dirty_other", true, "select2", "pending"},
                                           GuardCase{"dirty_same", true, "select1", "nothing"},
                                           GuardCase{"dirty_new", true, "new", "pending"},
                                           GuardCase{"dirty_close", true, "close", "pending"},
                                           GuardCase{"dirty_drop", true, "drop", "blocked"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerEditingTest, OpeningLoadsDraftBaselineAndTerminal) {
  model->select(2);
  EXPECT_EQ(fake.callsOf("commands.get").back().params, R"({"id":2})");
  ASSERT_TRUE(model->draft());
  // The baseline is the draft's own save request right after loading, so the comparison covers
  // exactly what a save would send.
  EXPECT_EQ(model->baseline(), model->draft()->saveParams());
  EXPECT_EQ(model->draft()->defaultTerminal, "com.example.Term");
  EXPECT_FALSE(model->hasUnsavedEdits());
  makeDirty();
  EXPECT_TRUE(model->hasUnsavedEdits());
  model->editDraft([](CommandDraft& draft) { draft.title = ""; });
  EXPECT_FALSE(model->hasUnsavedEdits());  // back to the stored values
}

// The engine proposes a draft with the alias "proposed", and the model empties that field so the
// user picks the alias. An empty query asks for a draft based on no item.
TEST_F(ManagerEditingTest, NewCommandAsksForAnEmptyQueryAndClearsTheAlias) {
  model->select(0);
  EXPECT_EQ(fake.callsOf("commands.draft_for_item").back().params, R"({"query":""})");
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(0));
  EXPECT_EQ(model->draft()->alias, "");
  makeDirty();
  model->select(0);  // already open: nothing, even with edits
  EXPECT_FALSE(model->pending());
}

TEST_F(ManagerEditingTest, LoadFailuresAndBrokenReplies) {
  fake.replyError("commands.get", "not_found", "这条命令已不存在");
  model->select(1);
  // The failed command stays current without a draft, so the editor can show the error in its
  // place. With no draft there are no edits either, and the next select() is not held back.
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(model->editorError(), "这条命令已不存在");

  // A successful reply of the wrong shape: a command must be an object, so the model reports a
  // format error of its own.
  fake.replyData("commands.get", json::array({1, 2}));
  model->select(2);
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(model->editorError(), "返回数据格式不正确");
}

// Goes through the three answers in turn. Cancel and discard act immediately, while save needs
// settle(), because the held switch continues only once the save has succeeded.
TEST_F(ManagerEditingTest, PromptAnswers) {
  fake.replyData("commands.save", {{"command", command(1, "one")}});
  model->select(1);
  makeDirty();
  model->select(2);
  model->resolvePending(PendingChoice::cancel);
  EXPECT_FALSE(model->pending());
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_TRUE(model->hasUnsavedEdits());

  model->select(2);
  model->resolvePending(PendingChoice::discard);
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(2));
  EXPECT_FALSE(model->hasUnsavedEdits());

  makeDirty();
  model->select(1);
  model->resolvePending(PendingChoice::save);
  settle();
  EXPECT_EQ(callCount("commands.save"), 1u);
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_FALSE(model->pending());
}

// Choosing save while another save is running can't start a second one. The pending switch must
// then survive, or the user's answer would be lost without the switch ever happening.
TEST_F(ManagerEditingTest, SaveWhileBusyKeepsThePendingAction) {
  fake.replyData("commands.save", {{"command", command(1, "one")}});
  model->select(1);
  makeDirty();
  model->save();
  ASSERT_TRUE(model->busy());
  model->select(2);
  ASSERT_TRUE(model->pending());
  model->resolvePending(PendingChoice::save);
  EXPECT_TRUE(model->pending());
  settle();
  EXPECT_EQ(callCount("commands.save"), 1u);
}

// The reply holds the stored command, and the model takes everything from it: the draft moves from
// id 0 to 9, and the row is added to the list behind the two existing ones.
TEST_F(ManagerEditingTest, SuccessfulSaveReopensTheStoredCommand) {
  fake.replyData("commands.save", {{"command", command(9, "fresh")}});
  model->select(0);
  model->editDraft([](CommandDraft& draft) { draft.alias = " fresh "; });
  auto lists = callCount("commands.list");
  bool continued = false;
  model->save([&] { continued = true; });
  // Refused because the first save is still running. Its continuation is dropped with it, since it
  // would otherwise run without its own save having happened.
  model->save([&] { FAIL() << "a save while busy must not run its continuation"; });
  settle();
  // The alias was typed as " fresh "; blanks around it are removed when the request is built.
  EXPECT_EQ(json::parse(fake.callsOf("commands.save").at(0).params)["command"]["alias"], "fresh");
  EXPECT_EQ(callCount("commands.list"), lists);  // the stored row is patched in
  ASSERT_EQ(model->commands().size(), 3u);
  EXPECT_EQ(model->commands()[2].alias, "fresh");
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(9));
  EXPECT_EQ(model->draft()->id(), 9);  // the stored form, as the save answered it
  EXPECT_FALSE(model->hasUnsavedEdits());
  EXPECT_EQ(model->toast().message(), "已保存“fresh”");
  EXPECT_TRUE(continued);
  EXPECT_FALSE(model->busy());
}

// Without a stored command in the reply the editor has no valid revision to go on with, so it
// closes. The save still counts as done, and the toast takes its name from the draft. It also
// shows that a draft without edits can be saved.
TEST_F(ManagerEditingTest, SaveReplyWithoutIdClearsTheEditor) {
  fake.replyData("commands.save", json::object());
  model->select(1);
  model->save();
  settle();
  EXPECT_FALSE(model->current());
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(model->toast().message(), "已保存“one”");
}

TEST_F(ManagerEditingTest, FailedSaveKeepsEditsAndTheBaseline) {
  fake.replyError("commands.save", "conflict", "命令已被修改或删除");
  model->select(1);
  makeDirty();
  auto baseline = model->baseline();
  bool continued = false;
  model->save([&] { continued = true; });
  settle();
  EXPECT_EQ(model->editorError(), "命令已被修改或删除");
  EXPECT_EQ(model->draft()->title, "edited");
  // An unchanged baseline keeps the draft marked as unsaved, so the guard still protects the edits
  // after the failure.
  EXPECT_EQ(model->baseline(), baseline);
  EXPECT_FALSE(continued);
}

// The engine reports an error although the command itself was stored. Left at id 0, the draft
// would be sent as another new command next time, so the model looks up the stored one and takes
// over its id 12 and revision 4.
TEST_F(ManagerEditingTest, BindingFailureOfANewCommandAdoptsTheStoredCommand) {
  const std::string message = "命令已保存，但打开方式或终端设置没能保存，请再编辑一次这条命令";
  fake.replyError("commands.save", "database", message);
  model->select(0);
  model->editDraft([](CommandDraft& draft) {
    // The blank is deliberate: the stored alias is "gh", so the lookup must match the trimmed text
    // while the draft keeps what was typed.
    draft.alias = "gh ";
    draft.setKind(CommandKind::openWith);
  });
  auto stored = command(12, "gh", "open_with");
  stored["revision"] = 4;
  library({command(1, "one"), command(2, "two"), stored});
  model->save();
  settle();
  EXPECT_EQ(model->editorError(), message);
  ASSERT_TRUE(model->draft());
  EXPECT_EQ(model->draft()->id(), 12);
  EXPECT_EQ(model->draft()->raw["revision"], 4);
  EXPECT_EQ(model->draft()->alias, "gh ");
  EXPECT_EQ(model->draft()->commandType, "open_with");
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(12));
  EXPECT_EQ(model->commands().size(), 3u);
}

// Same partial failure with a known id: only the revision moves, from 1 to 2, so saving again does
// not conflict with the half that succeeded.
TEST_F(ManagerEditingTest, BindingFailureOfAnExistingCommandTakesTheNewRevision) {
  fake.replyError("commands.save", "database", "命令已保存，但打开方式或终端设置没能保存，请再编辑一次这条命令");
  model->select(1);
  makeDirty();
  auto bumped = command(1, "one");
  bumped["revision"] = 2;
  library({bumped, command(2, "two")});
  model->save();
  settle();
  EXPECT_EQ(model->draft()->raw["revision"], 2);
  EXPECT_EQ(model->draft()->title, "edited");
}

TEST_F(ManagerEditingTest, SaveFinishingAfterAnotherCommandWasOpened) {
  fake.replyData("commands.save", {{"command", command(1, "one")}});
  // Clean draft of the other command: back to the saved one.
  model->select(1);
  model->save();
  // Allowed without a prompt, as command 1 has no edits. The save is still running and finishes
  // while command 2 is open.
  model->select(2);
  settle();
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));

  // Edited draft of the other command: it stays, with its edits.
  model->save();
  model->select(2);
  makeDirty();
  auto lists = callCount("commands.list");
  settle();
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(2));
  EXPECT_EQ(model->draft()->title, "edited");
  EXPECT_EQ(callCount("commands.list"), lists);  // the saved row is patched in, the library is not read again
}

// Returns to the stored values and keeps the command open; the title goes from "edited" back to
// empty.
TEST_F(ManagerEditingTest, RevertDropsTheEdits) {
  model->select(1);
  makeDirty();
  model->revertCurrent();
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_FALSE(model->hasUnsavedEdits());
  EXPECT_EQ(model->draft()->title, "");
}

TEST_F(ManagerEditingTest, DeleteTheOpenCommand) {
  fake.replyData("commands.delete_many", {{"count", 1}});
  model->select(2);
  model->setConfirmDeleteCurrent(true);
  model->deleteCurrent();
  EXPECT_FALSE(model->confirmDeleteCurrent());
  settle();
  auto calls = fake.callsOf("commands.delete_many");
  ASSERT_EQ(calls.size(), 1u);
  // Uses the batch request with a single [id, revision] pair, so the engine can refuse the delete
  // if the command has changed since.
  EXPECT_EQ(calls[0].paramsJson(), json({{"items", {{2, 1}}}}));
  EXPECT_FALSE(model->current());
  EXPECT_FALSE(model->draft());
  EXPECT_EQ(model->baseline(), "");
  EXPECT_EQ(model->toast().message(), "已删除 1 条命令");
}

// Three reasons to send nothing: a new command has nothing stored to delete, a running save must
// finish first, and a command missing from the list is no longer visible to the user.
TEST_F(ManagerEditingTest, DeleteSendsNothingForHiddenNewOrBusyCommands) {
  fake.replyData("commands.delete_many", {{"count", 1}});
  fake.replyData("commands.save", {{"command", command(1, "one")}});
  model->select(0);
  model->deleteCurrent();
  model->select(1);
  model->save();
  model->deleteCurrent();  // busy with the save
  settle();
  // Leaves command 1 open in the editor but takes it out of the listed rows.
  library({command(2, "two")});
  model->reload();  // the search hides command 1
  model->deleteCurrent();
  settle();
  EXPECT_EQ(callCount("commands.delete_many"), 0u);
}

// The message goes to the editor's error, beside the command it concerns, and the draft stays open
// so nothing typed is lost.
TEST_F(ManagerEditingTest, DeleteFailureStaysOpen) {
  fake.replyError("commands.delete_many", "conflict", "命令已被修改或删除");
  model->select(1);
  model->deleteCurrent();
  settle();
  EXPECT_EQ(model->editorError(), "命令已被修改或删除");
  EXPECT_EQ(model->current(), std::optional<std::int64_t>(1));
  EXPECT_TRUE(model->draft());
}

}  // namespace
}  // namespace quorvel_app::manager
