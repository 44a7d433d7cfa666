#include <gtest/gtest.h>

#include "quorvel_app/manager/manager_model.hpp"
#include "support/editor_fixture.hpp"

namespace quorvel_app::manager {
namespace {

using nlohmann::json;

class ManagerBatchesTest : public testing::EditorFixture {
 protected:
  ManagerBatchesTest() {
    auto third = command(3, "c");
    third["revision"] = 7;
    library({command(1, "a"), command(2, "b"), third});
    model = ManagerModel::make(services());
    settle();
  }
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
  bool endsSelection;
};

class BatchTable : public ManagerBatchesTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTable, SendsItemsAndToastsTheCount) {
  const auto& row = GetParam();
  fake.replyData(row.method, {{"count", 3}, {"backup_warning", "x"}});
  selectAll();
  row.action(*model);
  EXPECT_TRUE(model->busy());
  auto lists = callCount("commands.list");
  settle();
  auto calls = fake.callsOf(row.method);
  ASSERT_EQ(calls.size(), 1u);
  json expected = row.extra;
  expected["items"] = {{1, 1}, {2, 1}, {3, 7}};
  EXPECT_EQ(calls[0].paramsJson(), expected);
  EXPECT_EQ(model->toast().message(), row.toast);
  EXPECT_EQ(callCount("commands.list"), lists + 1);
  EXPECT_FALSE(model->busy());
  EXPECT_EQ(model->isSelecting(), !row.endsSelection);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchTable,
    ::testing::Values(
        BatchCase{"delete", [](ManagerModel& m) { m.deleteSelected(); }, "commands.delete_many", json::object(),
                  "已删除 3 条命令", true},
        BatchCase{"enable", [](ManagerModel& m) { m.setSelectedEnabled(true); }, "commands.set_enabled",
                  {{"enabled", true}}, "已启用 3 条命令", false},
        BatchCase{"disable", [](ManagerModel& m) { m.setSelectedEnabled(false); }, "commands.set_enabled",
                  {{"enabled", false}}, "已停用 3 条命令", false},
        BatchCase{"category", [](ManagerModel& m) { m.setSelectedCategory("\u3000工作 \t"); },
                  "commands.set_category", {{"category", "工作"}}, "已设置 3 条命令的分类", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerBatchesTest, EmptySelectionOrBusySendsNothing) {
  fake.replyData("commands.set_enabled", {{"count", 1}});
  model->setSelectedEnabled(true);
  EXPECT_EQ(callCount("commands.set_enabled") + workQueue->pending(), 0u);
  selectAll();
  model->setSelectedEnabled(true);
  model->setSelectedEnabled(false);
  settle();
  EXPECT_EQ(callCount("commands.set_enabled"), 1u);
}

TEST_F(ManagerBatchesTest, FailedBatchShowsTheMessageAndKeepsTheSelection) {
  fake.replyError("commands.delete_many", "conflict", "命令已被修改或删除");
  selectAll();
  model->setConfirmDelete(true);
  library({command(1, "a"), command(2, "b")});
  model->deleteSelected();
  EXPECT_FALSE(model->confirmDelete());
  settle();
  EXPECT_EQ(model->error(), "命令已被修改或删除");
  EXPECT_FALSE(model->toast().message());
  EXPECT_TRUE(model->isSelecting());
  EXPECT_EQ(model->selection(), (std::set<std::int64_t>{1, 2}));  // 3 is no longer listed
}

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
  model->exportCommands();
  EXPECT_EQ(exports, 1);
  EXPECT_TRUE(model->busy());
  EXPECT_FALSE(model->error());
  finish(ExportOutcome(12));
  EXPECT_EQ(model->toast().message(), "已导出 12 条命令");
  model->exportCommands();
  finish(std::unexpected(std::string("读写文件失败")));
  EXPECT_EQ(model->error(), "读写文件失败");
  EXPECT_FALSE(model->busy());
}

TEST_F(ManagerBatchesTest, DropsOpenTheReviewAndReportItsFailure) {
  std::vector<std::string> got;
  model->openReview = [&](const std::vector<std::string>& paths) {
    got = paths;
    return std::optional<EngineError>(EngineError{"invalid_argument", "没有可添加的项目", std::nullopt, {}});
  };
  fake.replyData("commands.get", command(1, "a"));
  model->select(1);
  model->editDraft([](CommandDraft& draft) { draft.title = "dirty"; });
  model->handleDrop({"/a"});
  EXPECT_TRUE(model->dropBlocked());
  EXPECT_TRUE(got.empty());
  model->revertCurrent();
  model->handleDrop({"/a", "/b"});
  EXPECT_FALSE(model->dropBlocked());
  EXPECT_EQ(got, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(model->error(), "没有可添加的项目");
}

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
