
/*
 * Checks what an engine reports once it is open: warnings, default settings, folders, scan state,
 * sync support and its log. Files and configuration are prepared before open(), because that is
 * when the engine reads them, and the results are then read through calls, collected events and
 * the files on disk.
 */
#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class StartupTest : public EngineTest {};

TEST_F(StartupTest, WarningsArriveBeforeOpenReturnsSettingsFirst) {
  // Both files are damaged before the engine starts, so one open has to report two separate
  // problems.
  write_text(data_dir / "settings.json", "{broken");
  write_text(data_dir / "quorvel.db", "this is not a database file at all, just text that fills a page or so");
  open();
  // Read without wait_for on purpose: a warning delivered after open() returned could be missing
  // here.
  auto warnings = events.of_type("warning");
  ASSERT_EQ(warnings.size(), 2u);
  // dump() of a parsed object sorts its keys, so message comes first. The raw text below keeps the
  // engine's own order, type first, and must be the very first event.
  EXPECT_EQ(warnings[0].dump(), R"({"message":"设置文件损坏，已恢复默认设置，原文件已保留","type":"warning"})");
  EXPECT_EQ(events.texts()[0], R"({"type":"warning","message":"设置文件损坏，已恢复默认设置，原文件已保留"})");
  EXPECT_EQ(warnings[1]["message"], "命令库无法打开，请在恢复窗口中选择备份恢复");

  Json info = ok("engine.info");
  EXPECT_EQ(info["commands_status"], "needs_recovery");
  EXPECT_EQ(info["commands"], 0);
  // The engine opens without its library: engine.info answers, while operations that need the
  // database fail.
  EXPECT_EQ(error("commands.list")["message"], "命令库无法打开，请在恢复窗口中选择备份恢复");
  EXPECT_EQ(error("account.state")["code"], "database");
  // An unknown operation is reported as such even while the database is unavailable.
  EXPECT_EQ(error("account.nope")["message"], "当前版本不支持这个操作");

  int set_aside = 0;
  for (const auto& e : fs::directory_iterator(data_dir)) {
    // The comparison adds 1 for a match and 0 otherwise.
    set_aside += e.path().filename().string().starts_with("settings.json.bad-");
  }
  EXPECT_EQ(set_aside, 1);
  std::string log = read_text(data_dir / "logs/quorvel.log");
  // Keeps log[8] and substr(15, 33) in range; substr throws when its start lies past the end.
  ASSERT_GT(log.size(), 16u);
  EXPECT_EQ(log[8], '-');
  // The first 15 characters vary and are skipped. The 33 compared run through the line break, so a
  // version text of another length needs a new count.
  EXPECT_EQ(log.substr(15, 33), " INFO engine open, version 0.4.0\n") << log;
  EXPECT_NE(log.find("WARN settings file damaged, defaults restored"), std::string::npos);
  EXPECT_NE(log.find("WARN command library unavailable, needs recovery"), std::string::npos);
}

TEST_F(StartupTest, SettingsDefaultsFollowTheMode) {
  open({{"mode", "prod"}});
  Json prod = ok("settings.get");
  close();
  // A second folder keeps the dev engine from meeting anything the prod one left behind.
  data_dir = home / "other";
  open({{"mode", "dev"}});
  Json dev = ok("settings.get");
  EXPECT_EQ(prod["hotkey"], (Json{{"key_code", 49}, {"modifiers", 2048}}));
  EXPECT_EQ(dev["hotkey"], (Json{{"key_code", 16}, {"modifiers", 6400}}));
  EXPECT_TRUE(dev["remembered_origin"].is_null());
  // An unset check time is left out altogether, unlike remembered_origin, which is present as
  // null.
  EXPECT_FALSE(dev.contains("last_update_check_ms"));
  EXPECT_FALSE(fs::exists(data_dir / "settings.json"));  // loading never writes
  // Events are not cleared between opens, so this covers both modes.
  EXPECT_TRUE(events.of_type("warning").empty());
}

TEST_F(StartupTest, StandardFoldersUnderHomeWithoutADataDir) {
  Json c = config();
  // config() always sets data_dir and its `extra` can replace a key but not remove one, so this
  // test opens the engine itself. Storing the result in handle lets TearDown close it.
  c.erase("data_dir");
  char* err = nullptr;
  handle = qv_engine_open(c.dump().c_str(), &Events::deliver, &events, &err);
  ASSERT_NE(handle, nullptr);
  // SetUp points HOME at the temporary folder, so the standard folders land there and not in the
  // real home.
  EXPECT_EQ(ok("engine.info")["data_dir"], (home / "Library/Application Support/Quorvel-Dev").string());
  EXPECT_TRUE(fs::exists(home / "Library/Logs/Quorvel-Dev/quorvel.log"));
  EXPECT_TRUE(fs::exists(home / "Library/Application Support/Quorvel-Dev/mac.db"));
}

TEST_F(StartupTest, InfoBeforeAndAfterAScan) {
  // 3,600,000 ms is one hour, so the first scan cannot run by itself during the test.
  open({{"scan_delay_ms", 3600000}});
  Json info = ok("engine.info");
  EXPECT_TRUE(info["last_scan_ms"].is_null());
  EXPECT_EQ(info["mode"], "dev");
  EXPECT_EQ(info["sync_available"], false);
  EXPECT_EQ(info["sync_enabled"], false);
  Json status = ok("catalog.status");
  EXPECT_TRUE(status["last_scan_ms"].is_null());
  EXPECT_EQ(status["scanning"], true);  // the first scan is still waiting
  EXPECT_EQ(status["roots"], Json::array());
  Json rescan = ok("catalog.rescan");
  // The duration differs from run to run and is copied from the reply; comparing the whole object
  // still pins the other values and rules out extra keys.
  EXPECT_EQ(rescan, (Json{{"added", 0}, {"apps", 0}, {"ms", rescan["ms"]}, {"removed", 0}}));
  EXPECT_TRUE(ok("engine.info")["last_scan_ms"].is_number_unsigned());
  EXPECT_TRUE(events.wait_for("catalog_changed"));
}

TEST_F(StartupTest, SyncHelperFileMakesSyncAvailable) {
  write_text(home / "helper", "#!/bin/sh\n");
  // write_text creates a plain file, so the execute permission is added separately.
  fs::permissions(home / "helper", fs::perms::owner_exec, fs::perm_options::add);
  open({{"sync_helper", (home / "helper").string()}});
  EXPECT_EQ(ok("engine.info")["sync_available"], true);
  // With a helper the operation is answered by its handler: this address is refused before the helper is asked.
  EXPECT_EQ(error("account.login.send_code", {{"email", "a@b"}})["code"], "invalid_argument");
  reopen({{"sync_helper", (home / "missing").string()}});
  EXPECT_EQ(ok("engine.info")["sync_available"], false);
  EXPECT_EQ(error("update.check"), (Json{{"code", "unsupported"}, {"message", "这个版本不含云端组件"}}));
  EXPECT_EQ(error("sync.now")["message"], "这个版本不含云端组件");
}

TEST_F(StartupTest, LogWriteAndRotation) {
  open();
  // The line break becomes a space, as the log check below shows, so one message stays on one
  // line.
  EXPECT_EQ(ok("log.write", {{"level", "warn"}, {"message", "from\nfront end"}}), Json::object());
  // Level names are case-sensitive: "error" is accepted further down.
  EXPECT_EQ(error("log.write", {{"level", "ERROR"}, {"message", "x"}})["message"], "参数 level 格式不正确");
  EXPECT_EQ(error("log.write", {{"message", "x"}})["message"], "缺少参数 level");
  EXPECT_EQ(error("log.write", {{"level", "info"}})["message"], "缺少参数 message");
  EXPECT_EQ(error("log.write", {{"level", "info"}, {"message", 5}})["message"], "参数 message 格式不正确");
  fs::path log = data_dir / "logs/quorvel.log";
  EXPECT_NE(read_text(log).find(" WARN from front end\n"), std::string::npos);
  // The refused ERROR call must not have written a line either.
  EXPECT_EQ(read_text(log).find(" ERROR "), std::string::npos);

  std::string big(1 << 16, 'x');
  // 17 messages of 65,536 bytes make 1,114,112, more than the 1,048,576 bytes (1 << 20) the
  // current log must stay under, so a rotation has to happen.
  for (int i = 0; i < 17; ++i) ok("log.write", {{"level", "info"}, {"message", big}});
  ok("log.write", {{"level", "error"}, {"message", "after rotation"}});
  EXPECT_TRUE(fs::exists(data_dir / "logs/quorvel.log.1"));
  EXPECT_LT(fs::file_size(log), 1u << 20);
  EXPECT_NE(read_text(log).find(" ERROR after rotation\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvel_test
