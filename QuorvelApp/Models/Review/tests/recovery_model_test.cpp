#include "quorvel_app/review/recovery_model.hpp"

#include "support/review_fixture.hpp"

namespace quorvel_app::review {
namespace {

using nlohmann::json;

json candidate(const std::string& path, std::int64_t commands = 12) {
  return {{"path", path}, {"commands", commands}, {"size", 20480}, {"sha256", "ab"}, {"modified", "2026-12-01 08:30"}};
}

class RecoveryModelTest : public testing_support::EngineFixture {
 protected:
  std::shared_ptr<RecoveryModel> model = RecoveryModel::create(engine, background());
};

TEST_F(RecoveryModelTest, LoadSelectsTheNewestAndKeepsAStillListedSelection) {
  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", {candidate("/b/2.db"), candidate("/b/1.db")}}});
  model->load();
  EXPECT_EQ(model->selected(), "/b/2.db");
  EXPECT_TRUE(model->canRestore());
  model->select("/b/1.db");
  model->load();
  EXPECT_EQ(model->selected(), "/b/1.db");
  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", {candidate("/b/3.db")}}});
  model->load();
  EXPECT_EQ(model->selected(), "/b/3.db");
  EXPECT_EQ(fake.callsOf("recovery.preview").at(0).params, "{}");
}

TEST_F(RecoveryModelTest, NoBackupsMeansNothingSelectedAndNoRestore) {
  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", json::array()}});
  model->load();
  EXPECT_EQ(model->selected(), std::nullopt);
  EXPECT_FALSE(model->canRestore());
  model->apply([](std::int64_t) { FAIL(); });
  EXPECT_TRUE(fake.callsOf("recovery.apply").empty());
}

TEST_F(RecoveryModelTest, PreviewFailuresShowTheirMessage) {
  fake.replyError("recovery.preview", "io", "读写文件失败");
  model->load();
  EXPECT_EQ(model->error(), "读写文件失败");
  fake.replyData("recovery.preview", {{"needed", true}});
  model->load();
  EXPECT_EQ(model->error(), "返回数据格式不正确");
}

TEST_F(RecoveryModelTest, ApplyReportsTheRestoredCountAndGuardsASecondStart) {
  fake.replyData("recovery.preview", {{"needed", true}, {"candidates", {candidate("/b/1.db")}}});
  model->load();
  fake.replyData("recovery.apply", {{"restored", 12}, {"preserved", json::array()}});
  std::optional<std::int64_t> restored;
  model->apply([&](std::int64_t n) { restored = n; });
  EXPECT_TRUE(model->working());
  EXPECT_FALSE(model->canRestore());
  model->apply([](std::int64_t) { FAIL(); });
  drain();
  EXPECT_EQ(restored, 12);
  EXPECT_FALSE(model->working());
  ASSERT_EQ(fake.callsOf("recovery.apply").size(), 1u);
  EXPECT_EQ(fake.callsOf("recovery.apply").at(0).paramsJson(), (json{{"path", "/b/1.db"}}));
}

TEST_F(RecoveryModelTest, AFailedApplyKeepsListAndSelectionAndANewAttemptClearsTheError) {
  fake.replyData("recovery.preview", {{"needed", false}, {"candidates", {candidate("/b/1.db")}}});
  model->load();
  fake.replyError("recovery.apply", "invalid_argument", "命令库可以正常使用，不需要恢复");
  model->apply([](std::int64_t) { FAIL(); });
  drain();
  EXPECT_EQ(model->error(), "命令库可以正常使用，不需要恢复");
  EXPECT_EQ(model->selected(), "/b/1.db");
  EXPECT_EQ(model->candidates().size(), 1u);
  model->apply([](std::int64_t) {});
  EXPECT_EQ(model->error(), std::nullopt);
}

TEST(FileSizeText, UsesDecimalUnits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  for (const Case& c :
       {Case{512, "512 字节"}, Case{20480, "20 KB"}, Case{1'260'000, "1.3 MB"}, Case{3'210'000'000, "3.21 GB"}})
    EXPECT_EQ(fileSizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace quorvel_app::review
