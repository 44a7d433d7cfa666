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

}  // namespace
}  // namespace quorvel_test
