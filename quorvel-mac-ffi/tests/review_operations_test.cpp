/*
 * Drives the review, alfred and recovery operations through JSON calls. review.open turns an
 * export file or dropped paths into rows and hands out a session number that later calls pass
 * back; set_resolution and set_checked change rows by key, and a successful review.apply writes
 * them to the command library and ends the session. Each test calls open() first on a fresh home
 * folder, so a command count covers just what that test saved or imported.
 */
#include <fstream>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

class ReviewOperationsTest : public EngineTest {};

// With id 0, commands.save adds a command: five saves of this shape give the five commands that
// the replace test sees removed.
Json command(const std::string& alias, const std::string& target) {
  return {{"id", 0},         {"alias", alias}, {"title", alias + " 标题"}, {"target", target}, {"kind", "open"},
          {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
}

// The file name matters, since a row's origin quotes it. `commands` has to be a JSON array.
fs::path write_export(const fs::path& folder, const Json& commands) {
  const fs::path file = folder / "a.json";
  write_text(file, Json{{"format", "quorvel-command-export"}, {"version", 2}, {"commands", commands}}.dump());
  return file;
}

// Rows share id 9 and revision 3, yet import as separate commands. A clash with the library comes
// from the alias.
Json wire(const std::string& alias, const std::string& target) {
  return {{"id", 9},        {"alias", alias},  {"extra_aliases", Json::array()},
          {"category", ""}, {"title", alias},  {"target", target},
          {"kind", "open"}, {"enabled", true}, {"revision", 3}};
}

TEST_F(ReviewOperationsTest, ImportFileReviewedAndApplied) {
  open();
  ok("commands.save", {{"command", command("docs", "/tmp/docs")}});
  // Rows keep the order of the file. Only docs meets an alias that is already saved, so row 1 is
  // the conflict.
  const fs::path file = write_export(home.path(), {wire("mail", "/Applications/Mail.app"), wire("docs", "/tmp/other"),
                                                   wire("web", "https://example.com")});
  Json state = ok("review.open", {{"source", "import_file"}, {"path", file.string()}});
  const std::uint32_t session = state["session"];
  ASSERT_EQ(state["rows"].size(), 3u);
  // Keys count from 0 but the origin text counts from 1, so rows[2] is item 3.
  EXPECT_EQ(state["rows"][2]["origin"], "a.json 第 3 项");
  EXPECT_EQ(state["rows"][1]["status"], "conflict");
  // A conflict starts as skip, so nothing existing is overwritten until the user chooses it.
  EXPECT_EQ(state["rows"][1]["resolution"], "skip");
  EXPECT_EQ(state["source"], "import_file");

  // A conflicting row cannot simply be added. The refusal leaves the session usable, as the next
  // call shows.
  EXPECT_EQ(error("review.set_resolution", {{"session", session}, {"keys", {1}}, {"resolution", "add"}})["message"],
            "这一行的别名重名，请选择跳过、覆盖现有或保留两者");
  state = ok("review.set_resolution", {{"session", session}, {"keys", {1}}, {"resolution", "overwrite"}});
  EXPECT_EQ(state["rows"][1]["resolution"], "overwrite");
  EXPECT_TRUE(state["can_apply"].get<bool>());

  Json applied = ok("review.apply", {{"session", session}});
  // mail and web are new and docs is overwritten, so the library goes from 1 command to 3.
  EXPECT_EQ(applied["inserted"], 2);
  EXPECT_EQ(applied["overwritten"], 1);
  EXPECT_EQ(applied["removed_by_replace"], 0);
  EXPECT_TRUE(applied["backup_warning"].is_null());
  EXPECT_NE(applied["before_snapshot"].get<std::string>().find("before-review-"), std::string::npos);
  EXPECT_FALSE(applied.contains("cloud"));
  // The count runs from the start of the test. Waiting for one event could be satisfied by the
  // save above, before the apply has reported anything.
  EXPECT_TRUE(events.wait_for("commands_changed", 2));
  EXPECT_EQ(ok("engine.info")["commands"], 3);
  // A successful apply ends the session, so its number is no longer known.
  EXPECT_EQ(error("review.state", {{"session", session}}),
            (Json{{"code", "not_found"}, {"message", "这次审核已经结束，请重新打开"}}));
}

// One call may name several rows. It succeeds if at least one of them changes, and reports a
// refusal when there was one and no row changed.
TEST_F(ReviewOperationsTest, ResolutionOfMixedRowsAnswersTheFirstRefusalOnlyWhenNothingChanged) {
  open();
  ok("commands.save", {{"command", command("docs", "/tmp/docs")}});
  // Row 0 has no target and is blocked; row 1 repeats an existing alias.
  const fs::path file = write_export(home.path(), {wire("empty", ""), wire("docs", "/tmp/other")});
  Json state = ok("review.open", {{"source", "import_file"}, {"path", file.string()}});
  const std::uint32_t session = state["session"];
  ASSERT_EQ(state["rows"][0]["status"], "blocked");
  ASSERT_EQ(state["rows"][1]["status"], "conflict");

  // Row 1 takes keep_both, which is enough for success. Blocked row 0 stays at skip without an
  // error.
  state = ok("review.set_resolution", {{"session", session}, {"keys", {0, 1}}, {"resolution", "keep_both"}});
  EXPECT_EQ(state["rows"][1]["resolution"], "keep_both");
  EXPECT_EQ(state["rows"][0]["resolution"], "skip");
  // Row 0 is already at skip, but a blocked row refuses any choice here, and no other row changed
  // to outweigh that.
  EXPECT_EQ(error("review.set_resolution", {{"session", session}, {"keys", {0}}, {"resolution", "skip"}}),
            (Json{{"code", "invalid_argument"}, {"message", "这一行无法添加，请先修改"}}));
  // Without keys nothing changes, but nothing is refused either, so the reply is the current
  // state.
  EXPECT_EQ(ok("review.set_resolution", {{"session", session}, {"keys", Json::array()}, {"resolution", "skip"}}),
            ok("review.state", {{"session", session}}));
}

TEST_F(ReviewOperationsTest, ApplyRefusalsLeaveTheSessionOpen) {
  open();
  ok("commands.save", {{"command", command("docs", "/tmp/docs")}});
  // Json::array is spelled out because braces around a single Json value may be taken as a copy of
  // that object rather than a list of one.
  const fs::path file = write_export(home.path(), Json::array({wire("mail", "/Applications/Mail.app")}));
  Json state = ok("review.open", {{"source", "import_file"}, {"path", file.string()}});
  const std::uint32_t session = state["session"];

  // Unchecking the only row leaves nothing to import, which apply reports instead of succeeding
  // with zero.
  ok("review.set_checked", {{"session", session}, {"keys", {0}}, {"checked", false}});
  EXPECT_EQ(error("review.apply", {{"session", session}}),
            (Json{{"code", "invalid_argument"}, {"message", "还没有选中要导入的命令"}}));
  state = ok("review.set_checked", {{"session", session}, {"keys", {0}}, {"checked", true}});
  EXPECT_TRUE(state["can_apply"].get<bool>());

  // This save goes past the session and changes the list its rows were checked against, so apply
  // must not use the old result.
  ok("commands.save", {{"command", command("later", "/tmp/later")}});
  EXPECT_EQ(error("review.apply", {{"session", session}}),
            (Json{{"code", "database"}, {"message", "命令清单已变化，请重新检查后导入"}}));
  EXPECT_EQ(ok("review.state", {{"session", session}})["session"], session);
  // The two are docs and later; neither refused apply added mail.
  EXPECT_EQ(ok("engine.info")["commands"], 2);
}

TEST_F(ReviewOperationsTest, ReplaceAllCountsEveryCommandItRemoved) {
  open();
  for (const char* alias : {"a1", "a2", "a3", "a4", "a5"}) {
    ok("commands.save", {{"command", command(alias, std::string("/tmp/") + alias)}});
  }
  const fs::path file = write_export(home.path(), {wire("a1", "/tmp/new1"), wire("b2", "/tmp/new2")});
  Json state = ok("review.open", {{"source", "import_file"}, {"path", file.string()}, {"mode", "replace_all"}});
  // In replace_all mode the existing a1 is going away, so the same alias is no conflict.
  EXPECT_EQ(state["rows"][0]["status"], "ready");
  Json applied = ok("review.apply", {{"session", state["session"]}});
  // a1 counts as removed and inserted, not overwritten: 5 saved, 5 removed and 2 inserted leave 2.
  EXPECT_EQ(applied["inserted"], 2);
  EXPECT_EQ(applied["overwritten"], 0);
  EXPECT_EQ(applied["removed_by_replace"], 5);
  EXPECT_EQ(ok("engine.info")["commands"], 2);
}

TEST_F(ReviewOperationsTest, SessionsAndParameterErrors) {
  open();
  const fs::path dropped = home / "notes.txt";
  write_text(dropped, "x");
  std::uint32_t first = 0;
  // Only a limited number of sessions stay open. The loop proves that the first is gone after four
  // more opens, not which of them ended it.
  for (int i = 0; i < 5; ++i) {
    Json state = ok("review.open", {{"source", "drop"}, {"paths", {dropped.string()}}});
    if (i == 0) first = state["session"];
  }
  EXPECT_EQ(error("review.state", {{"session", first}})["code"], "not_found");
  // Closing a session that is not open succeeds with an empty object, whereas asking for its state
  // is an error.
  EXPECT_EQ(ok("review.close", {{"session", 4000}}), Json::object());

  // The mode is checked before the source: cloud is refused as well, but the bad mode is what gets
  // reported.
  EXPECT_EQ(error("review.open", {{"source", "cloud"}, {"mode", "Merge"}})["message"], "导入方式只能是合并或替换全部");
  EXPECT_EQ(error("review.open", {{"source", "cloud"}})["message"], "从云端恢复请在账户中心进行");
  EXPECT_EQ(error("review.open", {{"source", "mail"}}),
            (Json{{"code", "unsupported"}, {"message", "这种来源将在后续版本支持"}}));
  EXPECT_EQ(error("review.open", {{"source", "drop"}, {"paths", Json::array()}})["message"], "没有要添加的项目");
  EXPECT_EQ(error("review.open", Json::object())["message"], "缺少参数 source");
  EXPECT_EQ(error("review.frobnicate", Json::object())["code"], "unsupported");
  // x.csv is never written, so the refusal could concern its type or its absence; only the code is
  // checked.
  EXPECT_EQ(error("review.open", {{"source", "import_file"}, {"path", (home / "x.csv").string()}})["code"],
            "invalid_argument");
}

TEST_F(ReviewOperationsTest, AlfredAndRecoveryAnswerWithoutTheirData) {
  // Points at a folder that does not exist, so Alfred data on the machine running the test cannot
  // change the answers.
  open({{"alfred_dir", (home / "no-alfred").string()}});
  Json detected = ok("alfred.detect");
  EXPECT_EQ(detected["found"], false);
  EXPECT_EQ(detected["habits"], 0);
  EXPECT_TRUE(detected["hotkey"].is_null());
  EXPECT_EQ(error("alfred.import_habits")["message"], "没有找到 Alfred 的学习数据");
  EXPECT_EQ(error("alfred.foo")["message"], "当前版本不支持这个操作");

  Json preview = ok("recovery.preview");
  // A healthy library still answers with a candidates array, so a caller can loop over it without
  // a null check.
  EXPECT_EQ(preview["needed"], false);
  EXPECT_TRUE(preview["candidates"].is_array());
  EXPECT_EQ(error("recovery.apply", Json::object())["message"], "缺少参数 path");
  EXPECT_EQ(error("recovery.nope")["code"], "unsupported");
}

TEST_F(ReviewOperationsTest, RecoveryApplyRestoresABackupAndOpensTheLibrary) {
  open();
  for (const char* alias : {"first", "second"}) {
    Json cmd = {{"id", 0},        {"alias", alias},  {"title", alias}, {"target", "/tmp"},
                {"kind", "open"}, {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
    ok("commands.save", {{"command", cmd}});
  }
  // The engine has to let go of the database files before they are overwritten.
  close();
  // The library is damaged; the rolling copies in backups/ are not.
  for (const char* sidecar : {"quorvel.db-wal", "quorvel.db-shm"}) fs::remove(data_dir / sidecar);
  write_text(data_dir / "quorvel.db", std::string(8192, 'x'));
  // Plain open(), not reopen(): that one retries until the library is ok, which a damaged one
  // would not become within its 20 seconds.
  open();
  ASSERT_EQ(ok("engine.info")["commands_status"], "needs_recovery");
  const Json preview = ok("recovery.preview");
  EXPECT_EQ(preview["needed"], true);
  ASSERT_FALSE(preview["candidates"].empty());
  const Json newest = preview["candidates"][0];
  EXPECT_EQ(newest["commands"], 2);

  // The saves above already left events of this type, so the wait below asks for one more than
  // were seen before the restore.
  const std::size_t changes_before = events.of_type("commands_changed").size();
  const Json applied = ok("recovery.apply", {{"path", newest["path"]}});
  EXPECT_EQ(applied["restored"], 2);
  EXPECT_TRUE(fs::is_directory(applied["preserved"].get<std::string>()));
  const Json info = ok("engine.info");
  EXPECT_EQ(info["commands_status"], "ok");
  EXPECT_EQ(info["commands"], 2);
  EXPECT_EQ(ok("commands.list")["commands"].size(), 2u);
  EXPECT_TRUE(events.wait_for("commands_changed", changes_before + 1));
  // The same backup is refused now because the library works again, so a repeated request cannot
  // overwrite it.
  EXPECT_EQ(error("recovery.apply", {{"path", newest["path"]}})["message"], "命令库可以正常使用，不需要恢复");
}

}  // namespace
}  // namespace quorvel_test
