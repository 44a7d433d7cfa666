// The engine through quorvel.h with the real quorvel-sync helper and the loopback fake cloud: a signed-in,
// unlocked session syncs the library, the cloud holds sealed records the helper's key opens, and a later edit
// goes up as one change on top of its base revision.

#include <sqlite3.h>

#include <algorithm>

#include "support/engine_fixture.hpp"
#include "support/fake_cloud.hpp"
#include "support/helper_process.hpp"

namespace {

using quorvel_test::Json;
namespace fs = std::filesystem;

Json command(const std::string& alias, const std::string& target) {
  return {{"id", 0},         {"alias", alias}, {"title", alias + " 标题"}, {"target", target}, {"kind", "open"},
          {"enabled", true}, {"revision", 0},  {"command_type", "path"}};
}

// Reads or writes quorvel.db's sync key-value table while no engine holds the library.
class KvTable {
 public:
  explicit KvTable(const fs::path& db) { sqlite3_open(db.c_str(), &db_); }
  ~KvTable() { sqlite3_close(db_); }
  std::string get(const std::string& key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM sync_kv WHERE key=?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
  }
  std::int64_t count(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
    const std::int64_t out = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return out;
  }
  void run(const std::string& sql) { EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }
  void set(const std::string& key, const std::string& value) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO sync_kv(key,value) VALUES(?1,?2)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

 private:
  sqlite3* db_ = nullptr;
};

class EngineSyncTest : public quorvel_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // No session bus: the helper keeps its protection key in a file under HOME, for every helper alike.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  Json sync_config() const {
    return {{"sync_helper", QUORVEL_SYNC_PROGRAM}, {"sync_server", cloud.base_url()}, {"sync_start_delay_ms", 0}};
  }

  std::unique_ptr<quorvel_mac_sync::testing::HelperProcess> helper(const std::string& install_id) {
    return std::make_unique<quorvel_mac_sync::testing::HelperProcess>(
        QUORVEL_SYNC_PROGRAM,
        std::vector<std::string>{"--data-dir", data_dir.string(), "--server", cloud.base_url(), "--install-id",
                                 install_id},
        home.path());
  }

  static Json result(quorvel_mac_sync::testing::HelperProcess& h, const std::string& op, const Json& args) {
    Json response = h.call(op, args);
    EXPECT_EQ(response.value("ok", false), true) << op << " " << response.dump();
    return response.value("result", Json());
  }

  // Signs the helper in, sets up encryption and registers this device; switches sync on in the library.
  void sign_in_and_enable() {
    open();
    close();
    std::string install_id;
    {
      KvTable kv(data_dir / "quorvel.db");
      install_id = kv.get("install_id");
    }
    ASSERT_FALSE(install_id.empty());
    cloud.set_password("lee@example.com", "sign-in secret");
    auto h = helper(install_id);
    result(*h, "auth.password", {{"email", "lee@example.com"}, {"password", "sign-in secret"}});
    result(*h, "keys.init", {{"password", "correct horse battery 电池"}});
    Json device = result(*h, "device.register", {{"name", "书房的 Mac"}, {"installId", install_id}});
    space = device.value("spaceId", "");
    ASSERT_FALSE(space.empty());
    h->close_input();
    h->wait();
    KvTable kv(data_dir / "quorvel.db");
    kv.set("sync_enabled", "1");
    kv.set("device_space_id", space);
    kv.set("device_id", device.value("deviceId", ""));
    kv.set("install_id", install_id);
  }

  // Asks for a pass and waits for the status that ends it.
  Json pass() {
    const std::size_t before = events.of_type("sync_status").size();
    EXPECT_EQ(ok("sync.now"), (Json{{"started", true}}));
    EXPECT_TRUE(events.wait_for("sync_status", before + 2));
    return events.of_type("sync_status").back();
  }

  // What the cloud holds, opened by the helper with its own key.
  std::vector<Json> cloud_records() {
    auto h = helper(KvTable(data_dir / "quorvel.db").get("install_id"));
    Json page = result(*h, "records.pull", {{"spaceId", space}, {"since", 0}, {"limit", 500}});
    std::vector<Json> out;
    for (const auto& record : page["records"]) out.push_back(record);
    return out;
  }

  std::vector<Json> pushes() {
    std::vector<Json> out;
    for (const auto& request : cloud.requests()) {
      if (request.method == "POST" && request.target.ends_with("/records")) out.push_back(Json::parse(request.body));
    }
    return out;
  }

  quorvel_mac_sync::testing::FakeCloud cloud;
  std::string space;
};

TEST_F(EngineSyncTest, PassUploadsSealedRecordsAndLaterEditsOnTopOfTheirBase) {
  sign_in_and_enable();
  open(sync_config());
  EXPECT_EQ(ok("engine.info")["sync_available"], true);
  Json first = ok("commands.save", {{"command", command("docs", "/home/docs")}})["command"];
  ok("commands.save", {{"command", command("music", "/home/music")}});

  Json status = pass();
  EXPECT_EQ(status["ok"], true) << status.dump();
  EXPECT_EQ(status["tone"], "success");
  auto records = cloud_records();
  ASSERT_EQ(records.size(), 2u);
  std::vector<std::string> aliases;
  for (const auto& record : records) {
    EXPECT_EQ(record["rev"], 1);
    Json body = Json::parse(record["body"].get<std::string>());
    EXPECT_EQ(body["v"], 1);
    EXPECT_EQ(body["type"], "command");
    EXPECT_TRUE(body.contains("createdAtMs"));
    EXPECT_FALSE(body.contains("mac") && !body["mac"].is_object());
    aliases.push_back(body["intent"]["alias"]);
  }
  std::ranges::sort(aliases);
  EXPECT_EQ(aliases, (std::vector<std::string>{"docs", "music"}));
  for (const auto& sealed : cloud.stored_ciphertexts()) EXPECT_EQ(sealed.find("docs"), std::string::npos);

  // The first pass settled the rows the library queued before it; after that only new edits travel.
  EXPECT_EQ(pass()["ok"], true);
  std::int64_t base = 0;
  for (const auto& record : cloud_records()) {
    if (Json::parse(record["body"].get<std::string>())["intent"]["alias"] == "docs") base = record["rev"];
  }
  ASSERT_GT(base, 0);

  cloud.clear_requests();
  first = ok("commands.get", {{"id", first["id"]}});
  first["title"] = "文档";
  ok("commands.save", {{"command", first}});
  status = pass();
  EXPECT_EQ(status["ok"], true) << status.dump();
  auto sent = pushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0]["changes"].size(), 1u);
  EXPECT_EQ(sent[0]["changes"][0]["baseRev"], base);
  records = cloud_records();
  ASSERT_EQ(records.size(), 2u);
  std::size_t edited = 0;
  for (const auto& record : records) {
    Json body = Json::parse(record["body"].get<std::string>());
    if (body["intent"]["alias"] == "docs") {
      EXPECT_EQ(record["rev"], base + 1);
      EXPECT_EQ(body["intent"]["title"], "文档");
      ++edited;
    }
  }
  EXPECT_EQ(edited, 1u);
}

// Turning sync on for a library with queued changes (an import's, a launch's) sends each command once, with
// what its queued change holds, and leaves nothing queued for the next pass to send again.
TEST_F(EngineSyncTest, TurningSyncOnSendsTheQueuedLibraryOnce) {
  sign_in_and_enable();
  open(sync_config());
  Json docs = ok("commands.save", {{"command", command("docs", "/home/docs")}})["command"];
  ok("commands.save", {{"command", command("music", "/home/music")}});
  ok("commands.save", {{"command", command("notes", "/home/notes")}});
  ok("launch", {{"key", "cmd:" + std::to_string(docs["id"].get<std::int64_t>())}, {"query", "docs"}});

  EXPECT_EQ(pass()["ok"], true);
  EXPECT_EQ(pass()["ok"], true);
  EXPECT_EQ(pass()["ok"], true);
  std::size_t sent = 0;
  for (const auto& push : pushes()) sent += push["changes"].size();
  EXPECT_EQ(sent, 3u);
  auto records = cloud_records();
  ASSERT_EQ(records.size(), 3u);
  for (const auto& record : records) {
    EXPECT_EQ(record["rev"], 1);
    Json body = Json::parse(record["body"].get<std::string>());
    if (body["intent"]["alias"] == "docs") {
      EXPECT_EQ(body["usage"]["launchCount"], 1);
    }
  }
  close();
  KvTable kv(data_dir / "quorvel.db");
  EXPECT_EQ(kv.count("SELECT count(*) FROM sync_outbox"), 0);
}

// A queued change whose command has gone (a library mended by hand, an old bug) has nothing to send: passes skip
// it and keep uploading what comes after it.
TEST_F(EngineSyncTest, AQueuedChangeWhoseCommandIsGoneIsSkippedByEveryPass) {
  sign_in_and_enable();
  open(sync_config());
  ok("commands.save", {{"command", command("docs", "/home/docs")}});
  ASSERT_EQ(pass()["ok"], true);
  close();
  KvTable(data_dir / "quorvel.db").run("INSERT INTO sync_outbox VALUES('ghost',1,0,0)");

  reopen(sync_config());
  ok("commands.save", {{"command", command("music", "/home/music")}});
  Json status = pass();
  EXPECT_EQ(status["ok"], true) << status.dump();
  EXPECT_EQ(cloud_records().size(), 2u);
  status = pass();
  EXPECT_EQ(status["ok"], true) << status.dump();
  EXPECT_EQ(KvTable(data_dir / "quorvel.db").get("last_error"), "");
}

TEST_F(EngineSyncTest, UpdateCheckWithoutSyncAsksAOneShotHelper) {
  open({{"sync_helper", QUORVEL_SYNC_PROGRAM}});
  Json failure = error("update.check", {{"base_url", cloud.base_url()}, {"channel", "stable"}});
  EXPECT_EQ(failure["code"], "cloud") << failure.dump();
  EXPECT_EQ(failure["cloud_code"], "not_found") << failure.dump();
  bool asked = false;
  for (const auto& request : cloud.requests()) asked = asked || request.target == "/manifest/stable.json";
  EXPECT_TRUE(asked);
}

TEST_F(EngineSyncTest, WithoutHelperSyncIsUnavailable) {
  open({{"sync_helper", (home / "absent").string()}});
  EXPECT_EQ(ok("engine.info")["sync_available"], false);
  EXPECT_EQ(error("sync.now"), (Json{{"code", "unsupported"}, {"message", "这个版本不含云端组件"}}));
  EXPECT_EQ(ok("sync.status")["text"], "未登录 · 仅本机");
}

TEST_F(EngineSyncTest, HelperThatIsNotExecutableIsUnavailable) {
  quorvel_test::write_text(home / "helper", "#!/bin/sh\n");
  open({{"sync_helper", (home / "helper").string()}});
  EXPECT_EQ(ok("engine.info")["sync_available"], false);
}

}  // namespace
