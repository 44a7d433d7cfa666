#include "quorvel_app/review/data_transfer.hpp"

#include "quorvel_app/review/testing/fake_desktop.hpp"
#include "support/review_fixture.hpp"

namespace quorvel_app::review {
namespace {

using nlohmann::json;

class DataTransferTest : public testing_support::EngineFixture {
 protected:
  std::optional<ExportOutcome> runExport(bool noOpen) {
    std::optional<ExportOutcome> outcome;
    exportCommands(engine, noOpen, desktop, background(), [&](const ExportOutcome& o) { outcome = o; });
    EXPECT_FALSE(outcome.has_value());  // nothing happens on the calling thread
    drain();
    return outcome;
  }
  std::shared_ptr<quorvel_app::testing_support::FakeDesktop> desktop =
      std::make_shared<quorvel_app::testing_support::FakeDesktop>();
};

TEST_F(DataTransferTest, AnExportReportsItsCountAndRevealsTheFolder) {
  fake.replyData("data.export", {{"count", 7}, {"json", "/home/u/Downloads/Quorvel-导出-20261226/commands.json"}});
  const auto outcome = runExport(false);
  EXPECT_EQ(*outcome, ExportOutcome(7));
  EXPECT_EQ(fake.callsOf("data.export").at(0).params, "{}");
  EXPECT_EQ(desktop->revealed, std::vector<std::string>{"/home/u/Downloads/Quorvel-导出-20261226"});
}

TEST_F(DataTransferTest, NoOpenRevealsNothingAndMissingKeysStillSucceed) {
  fake.replyData("data.export", {{"count", 2}, {"json", "/x/commands.json"}});
  EXPECT_EQ(*runExport(true), ExportOutcome(2));
  fake.replyData("data.export", json::object());
  EXPECT_EQ(*runExport(false), ExportOutcome(0));
  EXPECT_TRUE(desktop->revealed.empty());
}

TEST_F(DataTransferTest, EngineFailuresBecomeTransferErrors) {
  fake.replyError("data.export", "database", "命令库无法打开，请在恢复窗口中选择备份恢复");
  const auto outcome = runExport(false);
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().message, "命令库无法打开，请在恢复窗口中选择备份恢复");
}

TEST(ParentFolder, DropsTheLastComponent) {
  EXPECT_EQ(parentFolder("/a/b/c.json"), "/a/b");
  EXPECT_EQ(parentFolder("/c.json"), "/");
  EXPECT_EQ(parentFolder("/a/b/"), "/a");
}

}  // namespace
}  // namespace quorvel_app::review
