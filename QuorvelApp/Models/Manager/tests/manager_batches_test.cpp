/*
 * Exercises ManagerModel's batch changes, export, drops and toasts against scripted engine
 * replies. The fixtures set the library's rows, build the model and call settle() so that the list
 * is loaded before a test acts. A batch action returns while the model is still busy, and its
 * request and reply are worked through in the next settle(); checks before that call see the
 * waiting state, checks after it the result. The number of "commands.list" calls tells whether the
 * model patched its rows or read them again. The later fixtures cover a selection that needs two
 * requests and a batch that touches the command open in the editor.
 */
#include <map>

#include <gtest/gtest.h>

#include "quorvel_app/manager/manager_model.hpp"
#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

// Gives each test a loaded model with three commands. Commands 1 and 2 have revision 1 and command
// 3 has revision 7, so a batch that sent one shared revision, or mixed up the rows, would fail the
// comparisons.
class ManagerBatchesTest : public testing::EditorFixture {
 protected:
  ManagerBatchesTest() {
    auto third = command(3, "c");
    third["revision"] = 7;
    library({command(1, "a"), command(2, "b"), third});
    model = ManagerModel::make(services());
    settle();
  }
  // Works on the rows the model holds at this moment, so the list must be settled before the call.
  void selectAll() {
    model->setIsSelecting(true);
    model->toggleSelectAll();
  }
  std::shared_ptr<ManagerModel> model;
};

struct BatchCase {
  const char* name;
  std::function<void(ManagerModel&)> action;
  std::string method;
  json extra;  // members beside "items"
  std::string toast;
  // True for the delete, which leaves no row to stay selected; the other batches keep selection
  // mode on, so a further batch can follow on the same rows.
  bool endsSelection;
  std::string rowsAfter;  // "id:revision:enabled:category" of each row, after the batch
};

// The fixture is built anew for each case, so no batch sees revisions raised by an earlier one.
class BatchTable : public ManagerBatchesTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTable, SendsItemsAndToastsTheCount) {
  const auto& row = GetParam();
  // The reply carries only a count and a warning, never the changed rows. The warning must not
  // alter the toast, which is compared as a whole.
  fake.replyData(row.method, {{"count", 3}, {"backup_warning", "x"}});
  selectAll();
  row.action(*model);
  EXPECT_TRUE(model->busy());
  // Counted after the action has started and before its reply is handled, so a list read caused by
  // the reply would raise the number.
  auto lists = callCount("commands.list");
  settle();
  auto calls = fake.callsOf(row.method);
  ASSERT_EQ(calls.size(), 1u);
  json expected = row.extra;
  // Each item is an [id, revision] pair. The inner braces start with a number, so the JSON library
  // builds arrays here and not an object.
  expected["items"] = {{1, 1}, {2, 1}, {3, 7}};
  EXPECT_EQ(calls[0].paramsJson(), expected);
  EXPECT_EQ(model->toast().message(), row.toast);
  EXPECT_EQ(callCount("commands.list"), lists);  // the changed rows are patched, not read again
  std::string rows;
  for (const auto& command : model->commands())
    rows += std::to_string(command.id) + ":" + std::to_string(command.revision) + ":" +
            (command.enabled ? "on" : "off") + ":" + command.category + " ";
  // The model works out the new revisions itself: it sent 7 for command 3 and must now show 8,
  // though the reply named no revision. The enable case starts from rows that are already on, and
  // their revisions still rise from 1 to 2. After the delete the string is empty.
  EXPECT_EQ(rows, row.rowsAfter);
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->isSelecting(), !row.endsSelection);
}

// The category case also covers trimming: an ideographic space in front and a blank and a tab
// behind are gone both from the request and from the patched rows.
INSTANTIATE_TEST_SUITE_P(Batches, BatchTable,
                         ::testing::Values(BatchCase{"delete", [](ManagerModel& m) { m.deleteSelected(); },
                                                     "commands.delete_many", json::object(), "已删除 3 条命令", true,
                                                     ""},
                                           BatchCase{"enable",
                                                     [](ManagerModel& m) { m.setSelectedEnabled(true); },
                                                     "commands.set_enabled",
                                                     {{"enabled", true}},
                                                     "已启用 3 条命令",
                                                     false,
                                                     "1:2:on: 2:2:on: 3:8:on: "},
                                           BatchCase{"disable",
                                                     [](ManagerModel& m) { m.setSelectedEnabled(false); },
                                                     "commands.set_enabled",
                                                     {{"enabled", false}},
                                                     "已停用 3 条命令",
                                                     false,
                                                     "1:2:off: 2:2:off: 3:8:off: "},
                                           BatchCase{"category",
                                                     [](ManagerModel& m) { m.setSelectedCategory("\u3000工作 \t"); },
                                                     "commands.set_category",
                                                     {{"category", "工作"}},
                                                     "已设置 3 条命令的分类",
                                                     false,
                                                     "1:2:on:工作 2:2:on:工作 3:8:on:工作 "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerBatchesTest, EmptySelectionOrBusySendsNothing) {
  fake.replyData("commands.set_enabled", {{"count", 1}});
  model->setSelectedEnabled(true);
  // The sum is zero only if both parts are: no request was made, and none is waiting in the queue
  // to be made later.
  EXPECT_EQ(callCount("commands.set_enabled") + workQueue->pending(), 0u);
  selectAll();
  model->setSelectedEnabled(true);
  // Dropped, not queued: the model is still busy with the first batch, so settling yields one
  // request and not two.
  model->setSelectedEnabled(false);
  settle();
  EXPECT_EQ(callCount("commands.set_enabled"), 1u);
}

// A failed delete makes the model read the list again and reduce the selection to the rows that
// still exist.
TEST_F(ManagerBatchesTest, FailedBatchShowsTheMessageAndKeepsTheSelection) {
  fake.replyError("commands.delete_many", "conflict", "命令已被修改或删除");
  selectAll();
  model->setConfirmDelete(true);
  // Changed after selectAll(), so the model still holds and sends three rows while the next list
  // read returns two. Set earlier, the selection would never have contained command 3.
  library({command(1, "a"), command(2, "b")});
  model->deleteSelected();
  // The confirmation closes as soon as the delete starts; it does not wait for the engine's
  // answer.
  EXPECT_FALSE(model->confirmDelete());
  settle();
  EXPECT_EQ(model->error(), "命令已被修改或删除");
  EXPECT_FALSE(model->toast().message());
  EXPECT_TRUE(model->isSelecting());
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1, 2}));  // 3 is no longer listed
}

// The exporter is replaced by a function that keeps its completion, so the test decides when an
// export ends. The model stays busy until that completion runs, and the completion updates toast,
// error and busy state directly, without a settle().
TEST_F(ManagerBatchesTest, Export) {
  std::function<void(ExportOutcome)> finish;
  int exports = 0;
  model->noOpen = true;
  model->exporter = [&](bool noOpen, std::function<void(ExportOutcome)> completion) {
    EXPECT_TRUE(noOpen);
    ++exports;
    finish = std::move(completion);
  };
  model->setError("old");
  model->exportCommands();
  // Ignored because the first export has not finished; a second start would raise the counter to
  // 2.
  model->exportCommands();
  EXPECT_EQ(exports, 1);
  EXPECT_TRUE(model->busy());
  // Starting an export clears the old error, so a message shown afterwards belongs to this run.
  EXPECT_FALSE(model->error());
  finish(ExportOutcome(12));
  EXPECT_EQ(model->toast().message(), "已导出 12 条命令");
  model->exportCommands();
  // The error text passes through unchanged, and a failure must release the busy state just as a
  // success does.
  finish(std::unexpected(std::string("读写文件失败")));
  EXPECT_EQ(model->error(), "读写文件失败");
  EXPECT_FALSE(model->busy());
}

// The exporter never calls its completion, which keeps the model busy throughout. Being busy alone
// must not make the model take the announcement for one of its own writes, or the list would stay
// stale.
TEST_F(ManagerBatchesTest, AChangeElsewhereDuringAnExportIsReadAgain) {
  model->exporter = [](bool, std::function<void(ExportOutcome)>) {};
  model->exportCommands();
  ASSERT_TRUE(model->busy());
  auto lists = callCount("commands.list");
  center.post(notification::commandsChanged);
  settle();
  EXPECT_EQ(callCount("commands.list"), lists + 1);
}

TEST_F(ManagerBatchesTest, DropsOpenTheReviewAndReportItsFailure) {
  std::vector<std::string> got;
  model->openReview = [&](const std::vector<std::string>& paths) {
    got = paths;
    // A returned error means the review did not open, and its message becomes the model's error;
    // an empty optional means success.
    return std::optional<EngineError>(EngineError{"invalid_argument", "没有可添加的项目", std::nullopt, {}});
  };
  fake.replyData("commands.get", command(1, "a"));
  model->select(1);
  model->editDraft([](CommandDraft& draft) { draft.title = "dirty"; });
  // Unsaved edits stop the drop before openReview is called, so the paths are not passed on at
  // all.
  model->handleDrop({"/a"});
  EXPECT_TRUE(model->dropBlocked());
  EXPECT_TRUE(got.empty());
  // Removes the edits that blocked the drop. The next drop then goes through and also clears the
  // blocked state.
  model->revertCurrent();
  model->handleDrop({"/a", "/b"});
  EXPECT_FALSE(model->dropBlocked());
  EXPECT_EQ(got, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(model->error(), "没有可添加的项目");
}

// The toast's lifetime follows the test's clock, so moving it forward 2700 ms replaces real
// waiting.
TEST_F(ManagerBatchesTest, ToastClearsAfterItsTime) {
  fake.replyData("commands.set_enabled", {{"count", 2}});
  selectAll();
  model->setSelectedEnabled(false);
  settle();
  EXPECT_TRUE(model->toast().message());
  clock->advanceMs(2700);
  EXPECT_FALSE(model->toast().message());
}

}  // namespace
}  // namespace quorvel_app::manager

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

// A selection larger than the engine takes in one batch.
class LargeBatchTest : public testing::EditorFixture {
 protected:
  // One row more than the 50,000 that fit in a request, which is the smallest library that forces
  // a second part. The rows hold just an id and a revision, enough for the model to list and send
  // them.
  LargeBatchTest() {
    std::vector<json> rows;
    for (int id = 1; id <= 50'001; ++id) rows.push_back({{"id", id}, {"revision", 1}});
    library(rows);
    model = ManagerModel::make(services());
    settle();
    model->setIsSelecting(true);
    model->toggleSelectAll();
  }
  std::shared_ptr<ManagerModel> model;
};

TEST_F(LargeBatchTest, GoesInPartsWithOneNoticeAndOneResult) {
  // Answers each part with its own item count, so the final toast is right only if the model adds
  // them up: 50,000 + 1 = 50,001.
  fake.setHandler("commands.set_enabled", [](const std::string& params) {
    const auto count = json::parse(params)["items"].size();
    return std::optional<std::string>(json({{"ok", true}, {"data", {{"count", count}}}}).dump());
  });
  model->setSelectedEnabled(false);
  // The notice is already there before any part has been answered, and it names the whole
  // selection, not the first part.
  EXPECT_EQ(model->toast().message(), "正在处理 50001 条命令…");
  settle();
  const auto calls = fake.callsOf("commands.set_enabled");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].paramsJson()["items"].size(), 50'000u);
  EXPECT_EQ(calls[1].paramsJson()["items"], json({{50'001, 1}}));
  EXPECT_EQ(model->toast().message(), "已停用 50001 条命令");
  EXPECT_FALSE(model->error());
  // Index 50,000 is command 50,001, the single row of the second part, so the patch must cover
  // every part and not just the first.
  EXPECT_FALSE(model->commands()[50'000].enabled);
  EXPECT_EQ(model->commands()[50'000].revision, 2);
}

// Parts are committed one by one, so a conflict in the second does not undo the first. The model
// therefore adds the 50,000 rows already changed to the engine's message.
TEST_F(LargeBatchTest, AFailedPartSaysHowManyWereChanged) {
  int parts = 0;
  fake.setHandler("commands.set_category", [&](const std::string&) {
    if (++parts == 1) return std::optional<std::string>(R"({"ok":true,"data":{"count":50000}})");
    return std::optional<std::string>(
        R"({"ok":false,"error":{"code":"conflict","message":"所选命令已修改或删除，分类整批未提交；请重新选择"}})");
  });
  model->setSelectedCategory("工作");
  settle();
  EXPECT_EQ(model->error(), "所选命令已修改或删除，分类整批未提交；请重新选择（已更改 50000 条命令）");
  EXPECT_EQ(model->toast().message(), "正在处理 50001 条命令…");  // no result toast for a failure
}

// The open command inside a batch that sets one field.
class BatchOnOpenCommandTest : public testing::EditorFixture {
 protected:
  // The handlers share the map `stored`: "commands.get" reads it, and "commands.set_enabled"
  // writes the new value and raises the revision. Reading the open command after a batch thus
  // shows what the batch did. Command 1 is opened first and is then also part of the selection.
  BatchOnOpenCommandTest() {
    stored[1] = command(1, "one");
    stored[2] = command(2, "two");
    library({stored[1], stored[2]});
    fake.setHandler("commands.get", [this](const std::string& params) {
      auto id = json::parse(params).at("id").get<std::int64_t>();
      return std::optional<std::string>(json({{"ok", true}, {"data", stored[id]}}).dump());
    });
    fake.setHandler("commands.set_enabled", [this](const std::string& params) {
      const auto sent = json::parse(params);
      for (const auto& item : sent["items"]) {
        auto& row = stored[item[0].get<std::int64_t>()];
        row["enabled"] = sent["enabled"];
        row["revision"] = row["revision"].get<int>() + 1;
      }
      return std::optional<std::string>(R"({"ok":true,"data":{"count":2}})");
    });
    model = ManagerModel::make(services());
    settle();
    model->select(1);
    model->setIsSelecting(true);
    model->toggleSelectAll();
  }
  std::map<std::int64_t, json> stored;
  std::shared_ptr<ManagerModel> model;
};

// With no edits to lose, the draft simply becomes the stored command, at revision 2. The baseline
// moves along with it, or the new enabled value would count as an unsaved edit.
TEST_F(BatchOnOpenCommandTest, ACleanDraftIsLoadedAgain) {
  model->setSelectedEnabled(false);
  settle();
  EXPECT_EQ(model->draft()->raw["revision"], 2);
  EXPECT_FALSE(model->draft()->enabled);
  EXPECT_FALSE(model->hasUnsavedEdits());
}

TEST_F(BatchOnOpenCommandTest, ADirtyDraftKeepsItsEditsAndTakesTheNewRevision) {
  model->editDraft([](CommandDraft& draft) { draft.title = "edited"; });
  model->setSelectedEnabled(false);
  settle();
  EXPECT_EQ(model->draft()->title, "edited");
  EXPECT_EQ(model->draft()->raw["revision"], 2);
  EXPECT_FALSE(model->draft()->enabled);  // the batch's value: the user had not touched the switch
  EXPECT_TRUE(model->hasUnsavedEdits());
  // The revision must reach the save request as well; with the old 1 the next save would conflict
  // with the user's own batch.
  EXPECT_EQ(json::parse(model->draft()->saveParams())["command"]["revision"], 2);
}

// When the edited field is the one the batch sets, the draft keeps "mine" but still takes revision
// 2, so saving it later replaces the batch's value.
TEST_F(BatchOnOpenCommandTest, ADirtyDraftKeepsItsOwnValueOfTheBatchField) {
  fake.setHandler("commands.set_category", [this](const std::string& params) {
    const auto sent = json::parse(params);
    for (const auto& item : sent["items"]) {
      auto& row = stored[item[0].get<std::int64_t>()];
      row["category"] = sent["category"];
      row["revision"] = row["revision"].get<int>() + 1;
    }
    return std::optional<std::string>(R"({"ok":true,"data":{"count":2}})");
  });
  model->editDraft([](CommandDraft& draft) { draft.category = "mine"; });
  model->setSelectedCategory("batch");
  settle();
  EXPECT_EQ(model->draft()->raw["revision"], 2);
  EXPECT_EQ(model->draft()->category, "mine");
  EXPECT_EQ(model->commands()[1].category, "batch");
}

// The stored title differs too, which the batch cannot explain. Taking revision 2 here would let
// the next save overwrite that foreign change unnoticed.
TEST_F(BatchOnOpenCommandTest, ADirtyDraftWhoseCommandChangedOtherwiseKeepsTheOldRevision) {
  model->editDraft([](CommandDraft& draft) { draft.title = "edited"; });
  stored[1]["title"] = "changed elsewhere";
  model->setSelectedEnabled(false);
  settle();
  EXPECT_EQ(model->draft()->title, "edited");
  EXPECT_EQ(model->draft()->raw["revision"], 1);  // the next save meets the stale revision, as before
}

// Writes of the model's own are patched in; the engine's announcement of them reads nothing again.
TEST_F(BatchOnOpenCommandTest, OwnWritesAreNotReadAgainButOthersAre) {
  fake.setHandler("commands.set_category", [this](const std::string&) {
    center.post(notification::commandsChanged);  // the engine announces the write before it answers
    return std::optional<std::string>(R"({"ok":true,"data":{"count":2}})");
  });
  auto lists = callCount("commands.list");
  model->setSelectedCategory("x");
  settle();
  EXPECT_EQ(callCount("commands.list"), lists);
  // One announcement is accounted for by the model's own write. The second is left over, and it
  // causes exactly one new list read.
  fake.setHandler("commands.set_category", [this](const std::string&) {
    center.post(notification::commandsChanged);
    center.post(notification::commandsChanged);  // and something else changed meanwhile
    return std::optional<std::string>(R"({"ok":true,"data":{"count":2}})");
  });
  model->setSelectedCategory("y");
  settle();
  EXPECT_EQ(callCount("commands.list"), lists + 1);
}

}  // namespace
}  // namespace quorvel_app::manager
