#include "quorvel_app/review/review_model.hpp"

#include <gmock/gmock.h>

#include "support/review_fixture.hpp"

namespace quorvel_app::review {
namespace {

using nlohmann::json;

json rowJson(std::int64_t key, std::string status, bool checked, std::string alias, std::string resolution = "add") {
  return {{"key", key},
          {"checked", checked},
          {"status", status},
          {"reason", nullptr},
          {"resolution", resolution},
          {"origin", "commands.json"},
          {"command", {{"alias", alias}, {"title", alias}, {"target", "/bin/" + alias}, {"category", ""}, {"id", 0}}},
          {"conflict_with", nullptr},
          {"edited", false}};
}

json state(json rows, json summary = {{"add", 1}, {"overwrite", 0}, {"keep_both", 0}, {"skip", 0}},
           bool canApply = true) {
  return {{"session", 4},
          {"source", "import_file"},
          {"mode", "merge"},
          {"rows", rows},
          {"summary", summary},
          {"can_apply", canApply},
          {"blocked_reason", canApply ? json(nullptr) : json("没有要添加的命令")}};
}

class ReviewModelTest : public testing_support::EngineFixture {
 protected:
  std::shared_ptr<ReviewModel> open(const json& reply) {
    return ReviewModel::create(engine, reply.dump(), background());
  }

  void record(ReviewModel& model) {
    model.changed.connect([this](ReviewField f) { told.push_back(f); });
  }
  std::vector<ReviewField> told;
};

TEST_F(ReviewModelTest, ReadsTheReplyAndSelectsTheFirstRow) {
  auto model = open(state(json::array({rowJson(3, "ready", true, "a"), rowJson(5, "blocked", false, "b")})));
  EXPECT_EQ(model->session(), 4);
  EXPECT_EQ(model->source(), "import_file");
  EXPECT_EQ(model->rows().size(), 2u);
  EXPECT_EQ(model->current(), 3);
  EXPECT_TRUE(model->canApply());
  EXPECT_EQ(model->summary().add, 1);
}

TEST_F(ReviewModelTest, AReplyThatIsNoObjectGivesSessionZeroAndNoRows) {
  auto model = ReviewModel::create(engine, "[1,2]", background());
  EXPECT_EQ(model->session(), 0);
  EXPECT_TRUE(model->rows().empty());
  EXPECT_EQ(model->current(), std::nullopt);
  EXPECT_EQ(model->mode(), "merge");
}

TEST_F(ReviewModelTest, RowsWithANonObjectElementReadAsAnEmptyList) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a"), 7})));
  EXPECT_TRUE(model->rows().empty());
}

TEST_F(ReviewModelTest, SetCheckedSendsTheParamsAndTakesTheNewState) {
  auto model = open(state(json::array({rowJson(1, "ready", false, "a")})));
  fake.replyData("review.set_checked", state(json::array({rowJson(1, "ready", true, "a")})));
  record(*model);
  model->setChecked({1}, true);
  const auto sent = fake.callsOf("review.set_checked").at(0).paramsJson();
  EXPECT_EQ(sent, (json{{"session", 4}, {"keys", {1}}, {"checked", true}}));
  EXPECT_TRUE(model->rows().at(0).checked);
  EXPECT_THAT(told, ::testing::Contains(ReviewField::rows));
  EXPECT_TRUE(model->hasEdits());
}

TEST_F(ReviewModelTest, AnUnchangedStateTellsNobodyAboutRows) {
  auto reply = state(json::array({rowJson(1, "ready", true, "a")}));
  auto model = open(reply);
  auto edited = reply;
  edited["rows"][0]["command"]["category"] = "工具";  // not part of row equality
  fake.replyData("review.edit", edited);
  record(*model);
  model->edit("a", "a", "/bin/a", "工具");
  EXPECT_THAT(told, ::testing::Not(::testing::Contains(ReviewField::rows)));
  EXPECT_EQ(model->rows().at(0).category(), "工具");  // the new list is kept all the same
}

TEST_F(ReviewModelTest, FailuresKeepTheStateAndSetTheError) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyError("review.set_resolution", "invalid_argument", "这一行没有重名，请选择添加或跳过");
  model->setResolution({1}, "overwrite");
  EXPECT_EQ(model->error(), "这一行没有重名，请选择添加或跳过");
  EXPECT_EQ(model->rows().at(0).resolution, "add");

  fake.replyData("review.set_resolution", "just text");
  model->setResolution({1}, "skip");
  EXPECT_EQ(model->error(), "返回数据格式不正确");

  fake.replyData("review.set_resolution", json::array());
  model->setResolution({1}, "skip");
  EXPECT_EQ(model->error(), std::nullopt);  // an array changes nothing and clears the error
}

TEST_F(ReviewModelTest, ToggleAllListedChecksUnlessAllAreCheckedAndSkipsBlocked) {
  struct Case {
    json rows;
    std::vector<std::int64_t> keys;
    bool checked;
  };
  const Case cases[] = {
      {json::array(
           {rowJson(1, "ready", true, "a"), rowJson(2, "ready", false, "b"), rowJson(3, "blocked", false, "c")}),
       {1, 2},
       true},
      {json::array({rowJson(1, "ready", true, "a"), rowJson(2, "warning", true, "b")}), {1, 2}, false},
      {json::array({rowJson(3, "blocked", false, "c")}), {}, false},
  };
  for (const Case& c : cases) {
    auto model = open(state(c.rows));
    fake.replyData("review.set_checked", state(c.rows));
    model->toggleAllListed();
    const auto sent = fake.callsOf("review.set_checked").back().paramsJson();
    EXPECT_EQ(sent["keys"].get<std::vector<std::int64_t>>(), c.keys);
    EXPECT_EQ(sent["checked"], c.checked);
  }
}

TEST_F(ReviewModelTest, BatchActionsUseTheCheckedListedRowsOnly) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "alpha"), rowJson(2, "conflict", true, "beta"),
                                       rowJson(3, "ready", false, "gamma")})));
  model->setSearch("al");
  fake.replyData("review.set_resolution", state(json::array({rowJson(1, "ready", true, "alpha")})));
  model->setResolutionForChecked("skip");
  EXPECT_EQ(fake.callsOf("review.set_resolution").at(0).paramsJson()["keys"], json({1}));
  model->setSearch("");
  model->setFilter(ReviewFilter::conflict);
  fake.replyData("review.remove", state(json::array()));
  model->removeChecked();  // row 2 is gone from the new state, and so is everything else
  EXPECT_EQ(fake.callsOf("review.remove").at(0).paramsJson()["keys"], json::array());
  EXPECT_EQ(model->current(), std::nullopt);
}

TEST_F(ReviewModelTest, RemovingTheCurrentRowSelectsTheFirstRemaining) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a"), rowJson(2, "ready", true, "b")})));
  fake.replyData("review.remove", state(json::array({rowJson(2, "ready", true, "b")})));
  model->removeChecked();
  EXPECT_EQ(model->current(), 2);
}

TEST_F(ReviewModelTest, EditSendsTheWholeCommandWithTheFourTextsUntrimmed) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyData("review.edit", state(json::array({rowJson(1, "ready", true, " x ")})));
  model->edit(" x ", "T", "/t", "C");
  const auto sent = fake.callsOf("review.edit").at(0).paramsJson();
  EXPECT_EQ(sent["key"], 1);
  EXPECT_EQ(sent["command"]["alias"], " x ");
  EXPECT_EQ(sent["command"]["category"], "C");
  EXPECT_EQ(sent["command"]["id"], 0);  // other keys pass unchanged
}

TEST_F(ReviewModelTest, EditWithoutACommandSendsNothing) {
  json row = rowJson(1, "blocked", false, "a");
  row.erase("command");
  auto model = open(state(json::array({row})));
  model->edit("a", "b", "c", "d");
  model->setCurrent(std::nullopt);
  model->edit("a", "b", "c", "d");
  EXPECT_TRUE(fake.callsOf("review.edit").empty());
}

TEST_F(ReviewModelTest, ApplyRunsInTheBackgroundAndReportsTheWrittenCount) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyData("review.apply", {{"inserted", 2}, {"overwritten", 1}, {"removed_by_replace", 0}});
  std::optional<std::int64_t> reported;
  model->setConfirmApply(true);
  model->apply([&](std::int64_t n) { reported = n; });
  EXPECT_FALSE(model->confirmApply());
  EXPECT_TRUE(model->busy());
  model->apply([&](std::int64_t) { FAIL() << "a second apply while busy"; });
  drain();
  EXPECT_EQ(reported, 3);
  EXPECT_FALSE(model->busy());
  EXPECT_TRUE(model->applied());
  EXPECT_EQ(fake.callsOf("review.apply").size(), 1u);
  model->close();
  EXPECT_TRUE(fake.callsOf("review.close").empty());  // the engine ended the session already
}

TEST_F(ReviewModelTest, AFailedApplyKeepsTheWindowUsable) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyError("review.apply", "io", "无法先备份数据，没有添加命令。请检查磁盘空间后重试");
  bool called = false;
  model->apply([&](std::int64_t) { called = true; });
  drain();
  EXPECT_FALSE(called);
  EXPECT_FALSE(model->applied());
  EXPECT_EQ(model->error(), "无法先备份数据，没有添加命令。请检查磁盘空间后重试");
  model->close();
  EXPECT_EQ(fake.callsOf("review.close").size(), 1u);
}

TEST_F(ReviewModelTest, ApplyWhenItCannotOnlyDismissesTheConfirmation) {
  auto model = open(state(json::array({rowJson(1, "blocked", false, "a")}), {{"skip", 0}}, false));
  model->setConfirmApply(true);
  model->apply([](std::int64_t) {});
  EXPECT_FALSE(model->confirmApply());
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->blockedReason(), "没有要添加的命令");
  EXPECT_TRUE(fake.callsOf("review.apply").empty());
}

TEST_F(ReviewModelTest, AnApplyOutlivesItsWindowSoTheCountIsStillReported) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyData("review.apply", {{"inserted", 1}, {"overwritten", 0}});
  std::optional<std::int64_t> reported;
  model->apply([&](std::int64_t n) { reported = n; });
  model.reset();  // the window (and its hold on the model) is gone
  drain();
  EXPECT_EQ(reported, 1);
}

TEST_F(ReviewModelTest, ACloudRestoreHandsItsJoinOnlyWhenItHasTheRightShape) {
  struct Case {
    json cloud;
    bool handed;
  };
  const Case cases[] = {
      {{{"joined", true}, {"state", json::object()}, {"join_error", nullptr}}, true},
      {{{"joined", "yes"}, {"state", json::object()}, {"join_error", nullptr}}, false},
      {{{"joined", true}, {"state", json::object()}}, false},
  };
  for (const Case& c : cases) {
    auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
    fake.replyData("review.apply", {{"inserted", 4}, {"cloud", c.cloud}});
    bool handed = false;
    model->onCloud = [&](const json&) { handed = true; };
    std::optional<std::int64_t> reported;
    model->apply([&](std::int64_t n) { reported = n; });
    drain();
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(reported, 4);
    EXPECT_TRUE(model->applied());
  }
}

TEST_F(ReviewModelTest, AnUnreadableApplyAnswerStillCountsAsApplied) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyData("review.apply", "odd");
  std::optional<std::int64_t> reported;
  model->apply([&](std::int64_t n) { reported = n; });
  drain();
  EXPECT_EQ(reported, 0);
  EXPECT_TRUE(model->applied());
}

TEST_F(ReviewModelTest, CloseSendsExactlyOneCloseAndIgnoresItsFailure) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  fake.replyError("review.close", "not_found", "这次审核已经结束，请重新打开");
  model->close();
  EXPECT_EQ(fake.callsOf("review.close").at(0).paramsJson(), (json{{"session", 4}}));
  EXPECT_EQ(model->error(), std::nullopt);
}

TEST_F(ReviewModelTest, SetModeTakesTheEnginesSummary) {
  auto model = open(state(json::array({rowJson(1, "ready", true, "a")})));
  auto replaced = state(json::array({rowJson(1, "ready", true, "a")}),
                        {{"add", 1}, {"overwrite", 0}, {"keep_both", 0}, {"skip", 0}});
  replaced["mode"] = "replace_all";
  replaced["summary"]["add"] = 5;
  fake.replyData("review.set_mode", replaced);
  model->setMode("replace_all");
  EXPECT_EQ(fake.callsOf("review.set_mode").at(0).paramsJson(), (json{{"session", 4}, {"mode", "replace_all"}}));
  EXPECT_EQ(model->mode(), "replace_all");
  EXPECT_EQ(model->summary().add, 5);
}

}  // namespace
}  // namespace quorvel_app::review
