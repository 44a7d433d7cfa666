// Data files that a failed copy, a sync tool or a crash left empty or damaged: nothing the user had is lost.

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class DamagedDataTest : public EngineTest {
 protected:
  void save_two_commands() {
    for (const char* alias : {"first", "second"}) {
      Json cmd = {{"id", 0},        {"alias", alias},  {"title", alias}, {"target", "/tmp"},
                  {"kind", "open"}, {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
      ok("commands.save", {{"command", cmd}});
    }
  }
};

TEST_F(DamagedDataTest, AnEmptyLibraryFileWithBackupsOffersThemInsteadOfStartingEmpty) {
  open();
  save_two_commands();
  close();
  for (const char* sidecar : {"quorvel.db-wal", "quorvel.db-shm"}) fs::remove(data_dir / sidecar);
  write_text(data_dir / "quorvel.db", "");

  open();
  ASSERT_EQ(ok("engine.info")["commands_status"], "needs_recovery");
  EXPECT_EQ(fs::file_size(data_dir / "quorvel.db"), 0u);
  const Json preview = ok("recovery.preview");
  EXPECT_EQ(preview["needed"], true);
  ASSERT_FALSE(preview["candidates"].empty());
  EXPECT_EQ(preview["candidates"][0]["commands"], 2);

  EXPECT_EQ(ok("recovery.apply", {{"path", preview["candidates"][0]["path"]}})["restored"], 2);
  EXPECT_EQ(ok("engine.info")["commands"], 2);
}

TEST_F(DamagedDataTest, ADamagedMacDbIsKeptAsideAndReplacedWithAWarningWhileTheLibraryStays) {
  open();
  save_two_commands();
  close();
  for (const char* sidecar : {"mac.db-wal", "mac.db-shm"}) fs::remove(data_dir / sidecar);
  const std::string damage(8192, 'x');
  write_text(data_dir / "mac.db", damage);

  open();
  const auto warnings = events.of_type("warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0]["message"], "使用数据文件（mac.db）损坏，已新建；命令库不受影响，原文件已保留");
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(data_dir)) {
    if (entry.path().filename().string().starts_with("mac.db.bad-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), damage);
  const Json info = ok("engine.info");
  EXPECT_EQ(info["commands_status"], "ok");
  EXPECT_EQ(info["commands"], 2);
  EXPECT_EQ(ok("items.hidden"), (Json{{"items", Json::array()}}));  // read from the new mac.db
}

}  // namespace
}  // namespace quorvel_test
