// Data files that a failed copy, a sync tool or a crash left empty or damaged: nothing the user had is lost.

#include <algorithm>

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

// The dated copies of mac.db, newest last.
std::vector<std::string> mac_copies(const fs::path& backups) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(backups)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("mac-") && name.ends_with(".db")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DamagedDataTest, ADamagedMacDbIsKeptAsideAndRestoredFromItsNewestSoundCopy) {
  open();
  save_two_commands();
  Json opener = {{"id", 0},
                 {"alias", "report"},
                 {"title", "report"},
                 {"target", "/tmp/report.pdf"},
                 {"kind", "open"},
                 {"enabled", true},
                 {"revision", 0},
                 {"command_type", "open_with"},
                 {"binding", {{"role", "open_with"}, {"value", "com.example.viewer"}}}};
  const std::int64_t id = ok("commands.save", {{"command", opener}})["command"]["id"];
  // The copy the next start restores: the daily one was made before the command was saved.
  ok("data.backup_mac");
  close();
  const auto copies = mac_copies(data_dir / "backups");
  ASSERT_FALSE(copies.empty());
  for (const char* sidecar : {"mac.db-wal", "mac.db-shm"}) fs::remove(data_dir / sidecar);
  const std::string damage(8192, 'x');
  write_text(data_dir / "mac.db", damage);

  open();
  const auto warnings = events.of_type("warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(
      warnings[0]["message"],
      "使用数据文件（mac.db）损坏，已从最近一份完好的备份恢复，备份之后的改动可能丢失；命令库不受影响，原文件已保留");
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(data_dir)) {
    if (entry.path().filename().string().starts_with("mac.db.bad-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_text(kept[0]), damage);
  const Json info = ok("engine.info");
  EXPECT_EQ(info["commands_status"], "ok");
  EXPECT_EQ(info["commands"], 3);
  const Json restored = ok("commands.get", {{"id", id}});
  EXPECT_EQ(restored["command_type"], "open_with");
  EXPECT_EQ(restored["binding"]["value"], "com.example.viewer");
  EXPECT_EQ(mac_copies(data_dir / "backups"), copies);  // no copy of the restored file pushes one out
}

TEST_F(DamagedDataTest, ADamagedMacDbWithoutASoundCopyStartsEmptyAndSaysWhatIsLost) {
  open();
  save_two_commands();
  close();
  // Ten damaged copies from earlier days: a copy made now would push the oldest out.
  for (const auto& name : mac_copies(data_dir / "backups")) fs::remove(data_dir / "backups" / name);
  for (int day = 10; day < 20; ++day) {
    write_text(data_dir / "backups" / ("mac-202601" + std::to_string(day) + "-000000.db"), "damaged");
  }
  const auto copies = mac_copies(data_dir / "backups");
  for (const char* sidecar : {"mac.db-wal", "mac.db-shm"}) fs::remove(data_dir / sidecar);
  write_text(data_dir / "mac.db", std::string(8192, 'x'));

  open();
  const auto warnings = events.of_type("warning");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0]["message"],
            "使用数据文件（mac.db）损坏且没有完好的备份，已新建：命令绑定的应用、输入习惯和隐藏的项目已清空；"
            "命令库中的命令不受影响，原文件已保留");
  EXPECT_EQ(ok("engine.info")["commands"], 2);
  EXPECT_EQ(ok("items.hidden"), (Json{{"items", Json::array()}}));  // read from the new mac.db
  EXPECT_EQ(mac_copies(data_dir / "backups"), copies);              // no copy of the empty file pushes one out
}

}  // namespace
}  // namespace quorvel_test
