/*
 * Drives the engine's methods by name with JSON parameters and checks the replies, the exact error
 * texts, the events sent and the files left on disk. Settings, commands, drafts, hidden items,
 * launches and exports each get their own engine on the fixture's temporary folders. State carries
 * over within a test: a save yields the id and revision that later calls must present, and a
 * rescan has to come before apps can be looked up. Launches are checked through the plan file
 * written beside the log.
 */
#include <sys/mount.h>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

// Builds the parameters of a command not yet saved: id and revision are both 0, and the save reply
// carries the real ones. The kind is "open" whatever the type, so a test can see when the engine
// replaces it.
Json command(const std::string& alias, const std::string& target, const std::string& type) {
  return {{"id", 0},         {"alias", alias}, {"title", alias + " 标题"}, {"target", target}, {"kind", "open"},
          {"enabled", true}, {"revision", 0},  {"command_type", type}};
}

class OperationsTest : public EngineTest {};

TEST_F(OperationsTest, SettingsSetValidatesSavesAndTellsTheFrontEnd) {
  open();
  Json s = ok("settings.get");
  EXPECT_EQ(error("settings.set")["message"], "缺少参数 settings");
  // An object with max_results alone is refused as malformed, although the save further down
  // succeeds with two other keys left out: some keys are required and some have defaults.
  EXPECT_EQ(error("settings.set", {{"settings", {{"max_results", 8}}}})["message"], "参数 settings 格式不正确");
  struct Case {
    const char* key;
    Json value;
    const char* message;
  } cases[] = {
      {"terminal_app", "   ", "请选择一个终端应用"},
      {"extra_scan_roots", Json::array({"Applications"}), "扫描目录必须是完整路径（以 / 开头）"},
      {"hotkey", {{"key_code", 49}, {"modifiers", 512}}, "热键至少要包含 ⌘、⌃ 或 ⌥ 中的一个"},
      {"max_results", 7, "结果数量只能是 5、8、12、20、30 或 50"},
  };
  // Each case spoils one field of settings that are otherwise valid, so the message can only come
  // from that field.
  for (const auto& c : cases) {
    Json bad = s;
    bad[c.key] = c.value;
    EXPECT_EQ(error("settings.set", {{"settings", bad}}), (Json{{"code", "invalid_argument"}, {"message", c.message}}));
  }
  // None of the refused calls may have written anything; the file first appears with the
  // successful save below.
  EXPECT_FALSE(fs::exists(data_dir / "settings.json"));

  Json next = s;
  next["max_results"] = 12;
  // Keys missing from the request come back filled in, show_action_hint as true and
  // account_entry_hidden as false. The reply is therefore the complete settings, and settings.get
  // must return the same.
  next.erase("show_action_hint");
  next.erase("account_entry_hidden");
  Json saved = ok("settings.set", {{"settings", next}});
  EXPECT_EQ(saved["max_results"], 12);
  EXPECT_EQ(saved["show_action_hint"], true);
  EXPECT_EQ(saved["account_entry_hidden"], false);
  EXPECT_EQ(ok("settings.get"), saved);
  // One event for the one accepted save: the refusals before it must not announce a change.
  EXPECT_EQ(events.of_type("settings_changed").size(), 1u);
  std::string file = read_text(data_dir / "settings.json");
  EXPECT_TRUE(file.starts_with("{\n  \"version\": 1,\n")) << file;
  EXPECT_TRUE(file.ends_with("}\n"));
  EXPECT_NE(file.find("\"max_results\": 12"), std::string::npos);

  reopen();
  EXPECT_EQ(ok("settings.get")["max_results"], 12);
}

TEST_F(OperationsTest, SettingsSetRefusesSettingsTooLargeToReadBackAndKeepsTheOldOnes) {
  open();
  Json s = ok("settings.get");
  s["max_results"] = 12;
  Json saved = ok("settings.set", {{"settings", s}});
  const std::string file = read_text(data_dir / "settings.json");

  Json huge = saved;
  huge["disabled_system_items"] = Json::array();
  // The bare names already pass the limit: 50,000 × 17 characters of prefix plus 238,890 digits
  // make 1,088,890 bytes, against 1,048,576 in 1 MiB, before quotes and commas are counted.
  for (int i = 0; i < 50'000; ++i) huge["disabled_system_items"].push_back("com.example.item." + std::to_string(i));
  EXPECT_EQ(error("settings.set", {{"settings", huge}}),
            (Json{{"code", "invalid_argument"}, {"message", "设置内容超过 1 MiB，无法保存"}}));
  // A refusal has to leave three things alone: the settings in memory, the bytes of the file, and
  // the event count, which stays at 1 from the save before.
  EXPECT_EQ(ok("settings.get"), saved);
  EXPECT_EQ(read_text(data_dir / "settings.json"), file);
  EXPECT_EQ(events.of_type("settings_changed").size(), 1u);

  reopen();
  EXPECT_EQ(ok("settings.get"), saved);
}

TEST_F(OperationsTest, HotkeyConflictsReadSpotlightPreferences) {
  // Written before the engine opens, so the preferences are in place whenever it chooses to read
  // them.
  write_text(home / "Library/Preferences/com.apple.symbolichotkeys.plist",
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>AppleSymbolicHotKeys</key><dict>"
             "<key>64</key><dict><key>enabled</key><true/><key>value</key><dict><key>parameters</key><array>"
             "<integer>32</integer><integer>49</integer><integer>1048576</integer></array></dict></dict>"
             "</dict></dict></plist>");
  open();
  // The request says 256 where the preferences say 1048576, yet both must be recognised as ⌘: the
  // two sides number modifiers differently, and comparing them directly would find no conflict.
  EXPECT_EQ(ok("hotkey.conflicts", {{"hotkey", {{"key_code", 49}, {"modifiers", 256}}}}),
            (Json{{"conflicts", {{{"detail", "Spotlight 当前使用 ⌘Space 唤出"}, {"owner", "Spotlight"}}}}}));
  // The same key with another modifier is free, so matching on the key code alone would be wrong.
  EXPECT_EQ(ok("hotkey.conflicts", {{"hotkey", {{"key_code", 49}, {"modifiers", 2048}}}}),
            (Json{{"conflicts", Json::array()}}));
  EXPECT_EQ(error("hotkey.conflicts")["message"], "缺少参数 hotkey");
  EXPECT_EQ(error("hotkey.conflicts", {{"hotkey", {{"key_code", 49}}}})["message"], "参数 hotkey 格式不正确");
  EXPECT_EQ(ok("shortcuts.refresh"), (Json{{"count", 0}}));
}

TEST_F(OperationsTest, CommandLifecycle) {
  open();
  Json saved = ok("commands.save", {{"command", command("docs", "~/Documents", "path")}});
  ASSERT_TRUE(saved["command"]["id"].is_number_integer()) << saved.dump();
  EXPECT_TRUE(saved["backup_warning"].is_null());
  std::int64_t id = saved["command"]["id"];
  std::int64_t revision = saved["command"]["revision"];
  EXPECT_EQ(saved["command"]["command_type"], "path");
  EXPECT_TRUE(events.wait_for("commands_changed"));

  EXPECT_EQ(ok("commands.get", {{"id", id}})["alias"], "docs");
  EXPECT_EQ(error("commands.get", {{"id", id + 100}}), (Json{{"code", "not_found"}, {"message", "这条命令已不存在"}}));
  EXPECT_EQ(ok("commands.list", {{"filter", nullptr}})["commands"].size(), 1u);
  EXPECT_EQ(ok("commands.list", {{"filter", "zzz"}})["commands"], Json::array());
  EXPECT_EQ(error("commands.list", {{"filter", 3}})["message"], "参数 filter 格式不正确");
  // With ids_only the reply holds bare ids in place of the command objects, and an empty match
  // still gives an empty array rather than null.
  EXPECT_EQ(ok("commands.list", {{"filter", "doc"}, {"ids_only", true}}), (Json{{"ids", {id}}}));
  EXPECT_EQ(ok("commands.list", {{"filter", "zzz"}, {"ids_only", true}}), (Json{{"ids", Json::array()}}));
  EXPECT_EQ(ok("commands.list", {{"with_categories", true}})["categories"], Json::array());
  EXPECT_EQ(ok("commands.list", {{"with_categories", true}})["commands"].size(), 1u);
  EXPECT_EQ(error("commands.list", {{"ids_only", "yes"}})["message"], "参数 ids_only 格式不正确");

  // This copy keeps the revision of the first save. Saving it once succeeds and moves the stored
  // revision on; saving the same copy again presents the old revision and is refused as a
  // conflict. Later calls need the revision from the reply.
  Json stale = saved["command"];
  stale["title"] = "changed";
  Json first = ok("commands.save", {{"command", stale}});
  EXPECT_EQ(error("commands.save", {{"command", stale}})["code"], "conflict");
  revision = first["command"]["revision"];

  Json typed = command("x", "https://a/{query}", "url");
  EXPECT_EQ(error("commands.save", {{"command", typed}})["message"], "网址里有 {query}，请把类型改为「网页搜索」");
  EXPECT_EQ(error("commands.save", {{"command", {{"alias", "x"}}}})["message"], "参数 command 格式不正确");

  // The engine rewrites part of a terminal command on saving: /bin/bash goes in and /bin/zsh comes
  // back, and kind changes from "open" to "program". The binding must survive unchanged, both in
  // the reply and when read again.
  Json terminal = command("t", "/bin/bash", "terminal");
  terminal["args"] = {"-lc", "ls"};
  terminal["binding"] = {{"role", "in_terminal"}, {"value", "com.apple.Terminal"}};
  Json term = ok("commands.save", {{"command", terminal}})["command"];
  EXPECT_EQ(term["target"], "/bin/zsh");
  EXPECT_EQ(term["kind"], "program");
  EXPECT_EQ(term["binding"], (Json{{"role", "in_terminal"}, {"value", "com.apple.Terminal"}}));
  EXPECT_EQ(ok("commands.get", {{"id", term["id"]}})["binding"]["role"], "in_terminal");

  // Batch calls take [id, revision] pairs. As id is a number, the JSON library reads these braces
  // as an array of one pair, not as an object. The category is sent with spaces around it and must
  // be stored without them.
  Json batch = ok("commands.set_category", {{"items", {{id, revision}}}, {"category", " 工作 "}});
  EXPECT_EQ(batch, (Json{{"backup_warning", nullptr}, {"count", 1}}));
  EXPECT_EQ(ok("commands.categories"), (Json{{"categories", {"工作"}}}));
  EXPECT_EQ(error("commands.set_enabled", {{"enabled", true}})["message"], "缺少参数 items");
  EXPECT_EQ(error("commands.set_enabled", {{"items", {{id, 1, 2}}}, {"enabled", true}})["message"],
            "参数 items 格式不正确");
  // The batch change may have moved the revision, so it is read again before each further change
  // instead of reusing the local variable.
  Json current = ok("commands.get", {{"id", id}});
  ok("commands.set_enabled", {{"items", {{id, current["revision"]}}}, {"enabled", false}});
  EXPECT_EQ(ok("commands.get", {{"id", id}})["enabled"], false);
  current = ok("commands.get", {{"id", id}});
  EXPECT_EQ(ok("commands.delete", {{"id", id}, {"revision", current["revision"]}}),
            (Json{{"backup_warning", nullptr}}));
  EXPECT_EQ(error("commands.get", {{"id", id}})["code"], "not_found");
  Json rest = ok("commands.get", {{"id", term["id"]}});
  EXPECT_EQ(ok("commands.delete_many", {{"items", {{rest["id"], rest["revision"]}}}})["count"], 1);
  EXPECT_EQ(ok("engine.info")["commands"], 0);
}

TEST_F(OperationsTest, DraftsFromQueriesPathsAndApps) {
  fs::path apps = home / "Apps";
  make_app(apps, "Safari", "com.apple.Safari");
  open({{"roots_override", {apps.string()}}});
  // The lookup by "app:" key below needs Safari in the catalog, so the scan has to be asked for
  // first.
  ok("catalog.rescan");
  // When both are given, key wins over query: nothing of "ignored" may show up in the draft.
  Json draft = ok("commands.draft_for_item", {{"key", "app:com.apple.Safari"}, {"query", "ignored"}});
  EXPECT_EQ(draft["command_type"], "app");
  EXPECT_EQ(draft["binding"], (Json{{"role", "app"}, {"value", "com.apple.Safari"}}));
  EXPECT_EQ(draft["target"], (apps / "Safari.app").string());
  EXPECT_EQ(draft["id"], 0);
  EXPECT_EQ(error("commands.draft_for_item", {{"key", "app:com.none"}})["message"], "这个条目已不存在，请重新搜索");
  EXPECT_EQ(error("commands.draft_for_item", {{"key", "cmd:1"}})["message"], "只能为应用或系统项创建命令");
  EXPECT_EQ(error("commands.draft_for_item")["message"], "缺少参数 key 或 query");
  EXPECT_EQ(ok("commands.draft_for_item", {{"query", "  Notes "}})["alias"], "Notes");
  Json path = ok("commands.draft_for_item", {{"key", "path:/tmp/Report.pdf"}});
  EXPECT_EQ(path["title"], "Report.pdf");
  EXPECT_EQ(path["command_type"], "path");
  struct Case {
    const char* key;
    const char* title;
  } names[] = {{"path:/tmp/Reports/", "Reports"}, {"path:/tmp/Reports//", "Reports"}, {"path:/", "/"}};
  // Trailing slashes are dropped for the title only. "path:/tmp/Reports//" gives the title
  // "Reports" but keeps the target "/tmp/Reports//", which is the key without the five characters
  // of "path:". The root has no last component, so its title stays "/".
  for (const auto& c : names) {
    Json named = ok("commands.draft_for_item", {{"key", c.key}});
    EXPECT_EQ(named["title"], c.title) << c.key;
    EXPECT_EQ(named["target"], std::string(c.key).substr(5)) << c.key;
  }
}

TEST_F(OperationsTest, HiddenItemsAndHabits) {
  fs::path apps = home / "Apps";
  make_app(apps, "Notes", "com.apple.Notes");
  open({{"roots_override", {apps.string()}}});
  ok("catalog.rescan");
  EXPECT_EQ(error("items.hide", {{"key", "cmd:1"}})["message"], "命令请在命令管理器中停用");
  EXPECT_EQ(error("items.hide", {{"key", "sc:x"}})["message"], "只能隐藏应用或系统项");
  EXPECT_EQ(error("items.hide", {{"key", "app:com.none"}})["code"], "not_found");
  EXPECT_EQ(ok("items.hide", {{"key", "app:com.apple.Notes"}}), Json::object());
  EXPECT_EQ(ok("items.hidden"), (Json{{"items", {{{"key", "app:com.apple.Notes"}, {"title", "Notes"}}}}}));
  Json diagnosed = ok("catalog.diagnose", {{"query", "notes"}});
  EXPECT_EQ(diagnosed["verdict"], "hidden");
  EXPECT_EQ(diagnosed["actions"], Json::array({"unhide"}));
  EXPECT_EQ(ok("items.unhide", {{"key", "app:com.apple.Notes"}}), Json::object());
  // Unhiding a key that was never hidden succeeds quietly, whereas hiding an unknown app is
  // refused as not_found.
  EXPECT_EQ(ok("items.unhide", {{"key", "app:never"}}), Json::object());
  EXPECT_EQ(ok("items.hidden"), (Json{{"items", Json::array()}}));
  // Full-width capitals must find "Notes", so a query is folded for both width and case before it
  // is compared.
  EXPECT_EQ(ok("catalog.diagnose", {{"query", "ＮＯＴＥＳ"}})["verdict"], "found");
  EXPECT_EQ(ok("catalog.diagnose", {{"query", "zzz"}})["actions"], Json::array({"rescan"}));
  EXPECT_EQ(error("catalog.diagnose", {{"query", "  "}})["message"], "请输入应用名称或拖入一个应用");

  EXPECT_EQ(ok("habits.clear"), (Json{{"removed", 0}}));
  // Clearing leaves a dated copy of mac.db among the backups even though nothing was removed. The
  // check is a lower bound because opening the engine can add a copy of its own.
  int copies = 0;
  for (const auto& e : fs::directory_iterator(data_dir / "backups"))
    copies += e.path().filename().string().starts_with("mac-");
  EXPECT_GE(copies, 1);
  Json backup = ok("data.backup_mac");
  EXPECT_TRUE(fs::exists(backup["path"].get<std::string>()));
}

TEST_F(OperationsTest, NoOpenLaunchRecordsThePlanBesideTheLog) {
  write_text(home / "file.txt", "x");
  open();
  std::string key = "path:" + (home / "file.txt").string();
  EXPECT_EQ(ok("launch", {{"key", key}, {"query", "fi"}, {"args", nullptr}}), Json::object());
  std::string plans = read_text(data_dir / "logs/launch-plans.jsonl");
  // The whole file is compared, so the one successful launch must have written exactly one line of
  // JSON, ended by a newline.
  EXPECT_EQ(plans, R"({"key":")" + key + R"(","plan":{"path":")" + (home / "file.txt").string() +
                       R"(","type":"open_path"}})" + "\n");
  EXPECT_EQ(error("launch", {{"key", "path:" + (home / "gone.txt").string()}}),
            (Json{{"code", "not_found"}, {"message", "找不到“~/gone.txt”"}}));
  // After "cmd:" only plain decimal digits name a command: an empty number, a sign, a space or a
  // trailing letter is refused, and so is a value of twenty nines, which does not fit in 64 bits.
  for (const char* bad : {"cmd:", "cmd:+", "cmd: 1", "cmd:1a", "cmd:99999999999999999999", "create"}) {
    EXPECT_EQ(error("launch", {{"key", bad}})["message"], "这个条目已不存在，请重新搜索") << bad;
  }
  EXPECT_EQ(error("launch")["message"], "缺少参数 key");
  // A NUL ends no path: the key names nothing rather than the folder in front of it.
  const std::string nul_key = "path:" + home.path().string() + std::string(1, '\0') + "/file.txt";
  for (const char* method : {"launch", "item.copy_text", "reveal"}) {
    EXPECT_EQ(error(method, {{"key", nul_key}}),
              (Json{{"code", "not_found"}, {"message", "这个条目已不存在，请重新搜索"}}))
        << method;
  }
  EXPECT_EQ(ok("item.copy_text", {{"key", key}}), (Json{{"text", (home / "file.txt").string()}}));
  EXPECT_EQ(ok("reveal", {{"key", key}}), Json::object());
  EXPECT_EQ(error("reveal", {{"key", "path:/no/such/file"}})["message"], "找不到这个文件，它可能已被删除或移动");
  EXPECT_EQ(error("item.open_in_terminal", {{"key", "app:x"}})["message"], "这一项没有可以在终端中打开的文件夹");
  Json s = ok("settings.get");
  // The settings accept a terminal that is not installed, since only a blank name is refused
  // there; the missing app is reported when something is to be opened in it.
  s["terminal_app"] = "com.example.NoTerminal";
  ok("settings.set", {{"settings", s}});
  EXPECT_EQ(error("item.open_in_terminal", {{"key", key}})["message"],
            "找不到终端应用“com.example.NoTerminal”，可以在 设置 › 通用 中换一个终端");
}

TEST_F(OperationsTest, SystemItemsAndTheUnifiedSearch) {
  open();
  Json items = ok("system.items")["items"];
  ASSERT_FALSE(items.empty());
  bool found_settings = false;
  for (const auto& item : items) {
    EXPECT_EQ(item.size(), 4u);
    if (item["id"] == "quorvel.settings") found_settings = item["enabled"] == true;
  }
  EXPECT_TRUE(found_settings);
  // An internal item comes back as a name for the caller to act on, so no plan is recorded.
  EXPECT_EQ(ok("launch", {{"key", "sys:quorvel.settings"}, {"query", "set"}}), (Json{{"internal", "settings"}}));
  EXPECT_FALSE(fs::exists(data_dir / "logs/launch-plans.jsonl"));  // internal items open nothing

  Json saved = ok("commands.save", {{"command", command("zzdocs", "~/Documents", "path")}})["command"];
  Json found = search("zzdocs", 8);
  ASSERT_FALSE(found.empty());
  // A search result's key is "cmd:" plus the saved id, and it can be passed to launch as it is.
  EXPECT_EQ(found[0]["key"], "cmd:" + std::to_string(saved["id"].get<std::int64_t>()));
  EXPECT_EQ(found[0]["command_type"], "path");
  EXPECT_EQ(ok("launch", {{"key", found[0]["key"]}, {"query", "zzdocs"}}), Json::object());
  EXPECT_NE(read_text(data_dir / "logs/launch-plans.jsonl").find("\"type\":\"open_path\""), std::string::npos);
}

TEST_F(OperationsTest, ExportCopiesTheDataAndCleansUp) {
  open();
  ok("commands.save", {{"command", command("docs", "~/Documents", "path")}});
  Json first = ok("data.export");
  EXPECT_EQ(first["count"], 1);
  for (const char* key : {"database", "json", "mac_db"}) {
    EXPECT_TRUE(fs::exists(first[key].get<std::string>())) << key;
  }
  // With data_dir configured, exports go to its "exports" folder; the two tests below leave it out
  // and get the user's Downloads folder instead.
  fs::path folder = fs::path(first["json"].get<std::string>()).parent_path();
  EXPECT_EQ(folder.parent_path(), data_dir / "exports");
  EXPECT_TRUE(folder.filename().string().starts_with("Quorvel-导出-"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data_dir / "exports")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 1u);  // the service's own folder is gone
}

TEST_F(OperationsTest, FailedExportLeavesNoHalfFolder) {
  Json c = config();
  c.erase("data_dir");
  char* err = nullptr;
  // Opened by hand because this configuration lacks data_dir; storing the result in the fixture's
  // handle lets its helpers work on this engine.
  handle = qv_engine_open(c.dump().c_str(), &Events::deliver, &events, &err);
  ASSERT_NE(handle, nullptr);
  // A plain file holds the name Downloads, so no folder can be made there and the export fails at
  // its first step.
  write_text(home / "Downloads", "a file where the folder should be");
  EXPECT_EQ(error("data.export"),
            (Json{{"code", "io"}, {"message", "导出失败，请检查“下载”文件夹是否可写、磁盘空间是否足够"}}));
  fs::path exports = home / "Library/Application Support/Quorvel-Dev/exports";
  std::error_code ec;
  // Either outcome is fine, no exports folder at all or an empty one; what must not remain is a
  // partly filled folder inside it.
  EXPECT_TRUE(!fs::exists(exports, ec) || fs::is_empty(exports, ec));
}

// The export folder is made, then the first copy into it fails: a "下载" folder on a file system with room for
// folders but not for the library.
TEST_F(OperationsTest, AnExportFailingInsideItsNewFolderRemovesTheFolder) {
  Json c = config();
  c.erase("data_dir");
  char* err = nullptr;
  handle = qv_engine_open(c.dump().c_str(), &Events::deliver, &events, &err);
  ASSERT_NE(handle, nullptr);
  const fs::path downloads = home / "Downloads";
  fs::create_directories(downloads);
  // Mounting needs privileges that an ordinary user lacks, so the test is skipped where it is
  // refused. The 4k limit leaves too little room for the library's copy.
  if (::mount("tmpfs", downloads.c_str(), "tmpfs", 0, "size=4k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  const Json failed = error("data.export");
  // Looked at while the tmpfs is still mounted: after the unmount the path shows the empty folder
  // underneath, and the check would pass whatever the export had left behind.
  const bool emptied = fs::is_empty(downloads);
  ::umount2(downloads.c_str(), MNT_DETACH);
  EXPECT_EQ(failed, (Json{{"code", "io"}, {"message", "导出失败，请检查“下载”文件夹是否可写、磁盘空间是否足够"}}));
  EXPECT_TRUE(emptied);
}

}  // namespace
}  // namespace quorvel_test
