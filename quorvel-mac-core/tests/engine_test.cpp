/*
 * Drives a real engine through its JSON dispatcher and its direct methods, with a fake platform
 * that records what would be opened and, in most tests, a fake search part. Each test opens the
 * engine on its own temporary folder, makes a request, then checks the answer, the recorded opens,
 * the stored usage or the events. Fakes that affect start-up must be set before the engine opens.
 * Two tests open it with the real search services instead, because they check what a search or
 * launch does with real index data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "quorvel_mac_core/api.hpp"
#include "quorvel_mac_core/engine.hpp"
#include "quorvel_mac_core/unified_services.hpp"
#include "support/fake_parts.hpp"
#include "support/print_error.hpp"
#include "support/temp_dir.hpp"

namespace quorvel_mac_core::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class EngineTest : public ::testing::Test {
 protected:
  // The assertion on failure leaves this helper, not the test that called it. Events sent while
  // Engine::open runs reach on_event before engine is set.
  void open(bool no_open = false) {
    EngineConfig config = testing::quiet_config(tmp / "data", tmp / "res");
    config.no_open = no_open;
    auto opened =
        Engine::open(config, EventSink([this](const EngineEvent& e) { on_event(e); }), EngineParts{platform, search});
    ASSERT_TRUE(opened) << opened.error().message;
    engine = *opened;
  }
  // Searches from inside the handler, so found_at_event holds what the index answered at the
  // moment of the latest "commands_changed". The check on engine covers events sent during open.
  void on_event(const EngineEvent& e) {
    std::lock_guard lock(mutex);
    seen.push_back(event_json(e));
    if (std::holds_alternative<events::CommandsChanged>(e) && engine) {
      found_at_event = engine->search("al", 10).size();
    }
  }
  // A failed request is recorded as a test failure and yields a null JSON value, so the test
  // carries on.
  json call(const std::string& method, const json& params = json::object()) {
    auto r = api::dispatch(*engine, method, params);
    EXPECT_TRUE(r) << method << " " << (r ? "" : r.error().message);
    return r ? *r : json();
  }
  // The reverse of call: an unexpected success fails the test and gives back a default error.
  CoreError failure(const std::string& method, const json& params = json::object()) {
    auto r = api::dispatch(*engine, method, params);
    EXPECT_FALSE(r) << method;
    return r ? CoreError{} : r.error();
  }
  // Returns the command as the engine answered it; tests take the id and revision for later
  // requests from there, not from the zeros sent here.
  json save(const std::string& alias) {
    json cmd = {{"id", 0},           {"alias", alias},  {"title", alias}, {"target", "/bin/" + alias},
                {"kind", "program"}, {"enabled", true}, {"revision", 0},  {"command_type", "program"}};
    return call("commands.save", {{"command", cmd}})["command"];
  }

  testing::TempDir tmp;
  std::shared_ptr<testing::FakePlatform> platform = std::make_shared<testing::FakePlatform>();
  std::shared_ptr<testing::FakeSearch> search = std::make_shared<testing::FakeSearch>();
  std::shared_ptr<Engine> engine;
  std::mutex mutex;
  std::vector<std::string> seen;
  std::size_t found_at_event = 0;
};

TEST_F(EngineTest, CommandsChangedComesAfterTheRebuild) {
  open();
  save("alpha");
  std::lock_guard lock(mutex);
  // One hit means "alpha" was already searchable when the event arrived. An event sent ahead of
  // the rebuild would have found 0.
  EXPECT_EQ(found_at_event, 1u);
}

TEST_F(EngineTest, PathQueriesAnswerOneItemWhateverTheLimit) {
  open();
  // Even a limit of 0 gives the single path item.
  auto found = engine->search("/Users/x", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, items::ItemKind::path);
}

TEST_F(EngineTest, LaunchRecordsUsageAndHabitUnderTheCanonicalKey) {
  open();
  json cmd = save("alpha");
  std::int64_t id = cmd["id"];
  // The key is written with a plus sign and the query with a capital. With id 1, "cmd:+1" must be
  // recorded as "cmd:1", and the habit learnt from "Al" must be found by "al".
  call("launch", {{"key", "cmd:+" + std::to_string(id)}, {"query", "Al"}, {"args", {"x"}}});
  ASSERT_EQ(platform->opened.size(), 1u);
  EXPECT_EQ(std::get<quorvel_mac_sys::SpawnPlan>(platform->opened[0]).args, std::vector<std::string>{"x"});
  auto found = engine->search("al", 10);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].key, "cmd:" + std::to_string(id));  // the habit leads
  EXPECT_EQ(found[0].title, "habit");
  auto usage = engine->with_macdb([](macdb::MacDb& db) { return db.usage(); });
  ASSERT_TRUE(usage);
  // Looking up the plain form proves that usage was not filed under the key as it was sent.
  EXPECT_EQ(usage->at("cmd:" + std::to_string(id)).launch_count, 1u);
  EXPECT_TRUE(engine->search(std::string(17, 'a'), 10).empty());
}

TEST_F(EngineTest, FailedOpenRecordsNothing) {
  open();
  json cmd = save("alpha");
  platform->open_error = CoreError::make(ErrorCode::io, "无法运行“alpha”：权限不足或文件不存在");
  auto error = failure("launch", {{"key", "cmd:" + std::to_string(cmd["id"].get<std::int64_t>())}});
  EXPECT_EQ(error.message, "无法运行“alpha”：权限不足或文件不存在");
  // Usage stays empty because a launch counts once the platform has opened the target, not when it
  // is requested.
  EXPECT_TRUE(engine->with_macdb([](macdb::MacDb& db) { return db.usage(); })->empty());

  platform->open_error =
      CoreError::make(ErrorCode::io, "无法打开“https://example.com”：找不到打开工具“/usr/bin/xdg-open”");
  failure("launch", {{"key", "cmd:" + std::to_string(cmd["id"].get<std::int64_t>())}});
  // The log is read straight after the failed call, so the line must have reached the file by the
  // time dispatch returns.
  std::ifstream log_file(tmp.path() / "data/logs/quorvel.log");
  const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(" WARN launch failed: Io: 无法打开“https://example.com”：找不到打开工具“/usr/bin/xdg-open”\n"),
            std::string::npos)
      << log;
}

TEST_F(EngineTest, BindingsOfDeletedCommandsArePrunedAndOthersKept) {
  open();
  json a = save("alpha");
  json b = save("beta");
  ASSERT_TRUE(engine->set_binding(a["id"], command_type::Binding{command_type::BindingRole::app, "com.a"}));
  ASSERT_TRUE(engine->set_binding(b["id"], command_type::Binding{command_type::BindingRole::app, "com.b"}));
  // The delete names the revision that save returned. Only b's binding may go with it; a's must
  // survive the pruning.
  call("commands.delete", {{"id", b["id"]}, {"revision", b["revision"]}});
  auto bound = engine->bindings();
  EXPECT_EQ(bound.size(), 1u);
  EXPECT_TRUE(bound.contains(a["id"].get<std::int64_t>()));
}

TEST_F(EngineTest, AnOlderScanResultNeverReplacesANewerOne) {
  open();
  catalog::AppEntry app{"app:com.x", "com.x", "/A/X.app", "X", "X", {"X"}, 1, catalog::AppSource::Scan};
  // The last argument orders scan results. After 10 is applied, the empty list stamped 9 is
  // ignored; applied, it would have removed the app.
  auto newer = engine->replace_source(catalog::AppSource::Scan, {app}, 10);
  EXPECT_EQ(newer.added, 1u);
  auto older = engine->replace_source(catalog::AppSource::Scan, {}, 9);
  EXPECT_EQ(older.removed, 0u);
  EXPECT_EQ(engine->catalog_size(), 1u);
  EXPECT_TRUE(engine->app("app:com.x"));
}

TEST_F(EngineTest, QueueRefusalsBeforeTheWriterAreInvalidArguments) {
  open();
  // The same pair is listed twice, which is refused as a bad argument and not as a database or
  // busy error.
  auto error = failure("commands.set_enabled", {{"items", {{1, 1}, {1, 1}}}, {"enabled", true}});
  EXPECT_EQ(error.code, ErrorCode::invalid_argument);
  EXPECT_EQ(api::service_error({quorvel_runtime::ServiceError::Kind::queue_busy, "Quorvel 正在保存上一项，请稍候再试"}),
            CoreError::make(ErrorCode::busy, "Quorvel 正在保存上一项，请稍候再试"));
  // The text mentions both an existing alias and a busy queue, and the alias wins: the result is
  // conflict, not busy.
  EXPECT_EQ(api::classify_service_message("别名已存在 队列忙").code, ErrorCode::conflict);
  EXPECT_EQ(api::classify_service_message("写入队列忙，请稍后重试").code, ErrorCode::busy);
  EXPECT_EQ(api::classify_service_message("disk I/O error").code, ErrorCode::database);
}

TEST_F(EngineTest, NewNetworkRootsAreRefusedKnownOnesKept) {
  open();
  platform->flags["/Volumes/share"] = 0;       // remote
  platform->flags["/Volumes/local"] = 0x1000;  // local
  settings::Settings s = engine->settings();
  s.extra_scan_roots = {"/Volumes/share"};
  EXPECT_EQ(failure("settings.set", {{"settings", s.to_json()}}).message, "网络位置不能作为扫描目录");
  // A root the platform has no flags for is accepted along with the local one; just the known
  // remote root was refused.
  s.extra_scan_roots = {"/Volumes/local", "/Volumes/missing"};
  call("settings.set", {{"settings", s.to_json()}});
  // The root turns remote after it was saved. Saving again with it still in the list must work, or
  // a user could no longer change other settings; max_results shows that the save took effect.
  platform->flags["/Volumes/local"] = 0;
  s.max_results = 20;
  call("settings.set", {{"settings", s.to_json()}});
  EXPECT_EQ(engine->settings().max_results, 20u);
}

TEST_F(EngineTest, SettingsChangesRebuildOnlyWhenSystemItemsChange) {
  open();
  // Opening may already have built the index, so the test compares against this count and not
  // against zero.
  int before = search->builds.load();
  settings::Settings s = engine->settings();
  s.max_results = 12;
  call("settings.set", {{"settings", s.to_json()}});
  EXPECT_EQ(search->builds.load(), before);
  s.disabled_system_items = {"sys.lock"};
  call("settings.set", {{"settings", s.to_json()}});
  EXPECT_EQ(search->builds.load(), before + 1);
}

TEST_F(EngineTest, SystemItemsFailureWarnsAndSystemItemsReportTheirState) {
  // Set before open, since the items are loaded during start-up and the warning must be the first
  // event.
  search->fail_load = true;
  search->items = {{"sys:a", "A", false, SystemItemView::Action::internal, "settings", "", {}},
                   {"sys:b", "B", true, SystemItemView::Action::open_url, "https://x", "", {}}};
  open();
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(
        seen[0],
        R"({"type":"warning","message":"内置系统项读取失败，系统设置等条目暂时搜不到。重新安装 Quorvel 可以修复"})");
  }
  json items = call("system.items")["items"];
  EXPECT_EQ(items[0], (json{{"dangerous", false}, {"enabled", true}, {"id", "sys:a"}, {"title", "A"}}));
  EXPECT_EQ(items[1]["enabled"], false);
}

TEST_F(EngineTest, ShortcutsRefreshFeedsTheIndex) {
  // The real index, so that the refreshed list is what a search finds.
  EngineConfig config = testing::quiet_config(tmp / "data", tmp / "res");
  auto opened =
      Engine::open(config, EventSink([](const EngineEvent&) {}), EngineParts{platform, search::make_search_services()});
  ASSERT_TRUE(opened) << opened.error().message;
  engine = *opened;
  // Checks the kind as well as the title, so an item of another kind named "Night" does not count.
  auto shortcut_hit = [&] {
    for (const auto& item : engine->search("Night", 8)) {
      if (item.kind == items::ItemKind::shortcut && item.title == "Night") return true;
    }
    return false;
  };
  EXPECT_FALSE(shortcut_hit());
  // The engine is already open, so the new names become searchable only through the refresh
  // request.
  platform->shortcuts = {"Morning", "Night"};
  EXPECT_EQ(call("shortcuts.refresh"), (json{{"count", 2}}));
  EXPECT_TRUE(shortcut_hit());
}

TEST_F(EngineTest, SpawnSystemItemsKeepHomeArgumentsUnderTheHomeFolder) {
  fs::create_directories(tmp / "res");
  // Written before the engine opens, so that the real search services find it in the resource
  // folder.
  std::ofstream(tmp / "res" / "system-items.json") << R"({"items":[{"id":"sys.t","title":"T","keywords":[],)"
                                                      R"("action":{"type":"spawn","value":{"program":"/bin/true",)"
                                                      R"("args":["~//etc","~/x","~","/abs"]}},"dangerous":false}]})";
  EngineConfig config = testing::quiet_config(tmp / "data", tmp / "res");
  auto opened =
      Engine::open(config, EventSink([](const EngineEvent&) {}), EngineParts{platform, search::make_search_services()});
  ASSERT_TRUE(opened) << opened.error().message;
  engine = *opened;
  call("launch", {{"key", "sys:sys.t"}});
  ASSERT_EQ(platform->opened.size(), 1u);
  const auto& plan = std::get<quorvel_mac_sys::SpawnPlan>(platform->opened[0]);
  const std::string home = engine->home().string();
  // "~//etc" loses its extra slash and stays under home; joined as the absolute path "/etc" it
  // would replace the home folder. A bare "~" and "/abs" pass through unchanged.
  EXPECT_EQ(plan.args, (std::vector<std::string>{home + "/etc", home + "/x", "~", "/abs"}));
}

}  // namespace
}  // namespace quorvel_mac_core::engine
