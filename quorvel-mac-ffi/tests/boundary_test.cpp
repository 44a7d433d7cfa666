/*
 * Drives the C interface with raw calls to pin what a host sees at its edges: null arguments,
 * refused configurations, the exported symbols and the exact bytes of the replies. The first group
 * works without an open engine, while the EnvelopeTest cases use the fixture's data folder and
 * handle. Replies are compared as text where key order and spacing matter, and as parsed JSON
 * elsewhere.
 */
#include <dlfcn.h>

#include <sqlite3.h>

#include "support/engine_fixture.hpp"

namespace quorvel_test {
namespace {

// Expects the open to fail and returns the error text. Closing the null handle afterwards is
// harmless, since close ignores null.
std::string open_error(const char* config) {
  char* err = nullptr;
  void* h = qv_engine_open(config, nullptr, nullptr, &err);
  EXPECT_EQ(h, nullptr);
  qv_engine_close(h);
  return take(err);
}

TEST(BoundaryTest, NullHandlesAndStrings) {
  EXPECT_STREQ(qv_version(), "0.4.0");
  EXPECT_EQ(take(qv_call(nullptr, "engine.info", "{}")),
            R"({"error":{"code":"invalid_argument","message":"引擎尚未打开"},"ok":false})");
  // The handle is checked before the method and parameters are looked at, so null texts give the
  // same answer.
  EXPECT_EQ(take(qv_call(nullptr, nullptr, nullptr)),
            R"({"error":{"code":"invalid_argument","message":"引擎尚未打开"},"ok":false})");
  EXPECT_EQ(take(qv_search(nullptr, "a", 8)), "[]");
  qv_string_free(nullptr);
  qv_engine_close(nullptr);
}

TEST(BoundaryTest, OpenRefusesMissingOrMalformedConfiguration) {
  char* err = nullptr;
  EXPECT_EQ(qv_engine_open(nullptr, nullptr, nullptr, &err), nullptr);
  EXPECT_EQ(take(err), R"({"code":"invalid_argument","message":"缺少引擎配置"})");
  // A caller may decline the error text; the failure then shows only in the null handle.
  EXPECT_EQ(qv_engine_open(nullptr, nullptr, nullptr, nullptr), nullptr);
  const char* bad = R"({"code":"invalid_argument","message":"引擎配置格式不正确"})";
  // The refused texts are, in order: no resources_dir, a mode in the wrong case, text after the
  // JSON value, and a byte that is not valid UTF-8. All share one message.
  EXPECT_EQ(open_error(R"({"mode":"dev"})"), bad);
  EXPECT_EQ(open_error(R"({"mode":"Prod","resources_dir":"/r"})"), bad);
  EXPECT_EQ(open_error(R"({"mode":"dev","resources_dir":"/r"} trailing)"), bad);
  EXPECT_EQ(open_error("\xff"), bad);
}

TEST(BoundaryTest, ExportsExactlyTheSixFunctions) {
  void* lib = ::dlopen(QUORVEL_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  for (const char* name :
       {"qv_engine_open", "qv_engine_close", "qv_call", "qv_search", "qv_string_free", "qv_version"}) {
    EXPECT_NE(::dlsym(lib, name), nullptr) << name;
  }
  // The engine's own functions stay inside the library.
  for (const char* hidden : {"_ZN16quorvel_mac_core15error_code_nameENS_9ErrorCodeE", "main"}) {
    // A mangled C++ name that resolves here would mean the library's symbol visibility had been
    // loosened.
    EXPECT_EQ(::dlsym(lib, hidden), nullptr) << hidden;
  }
  ::dlclose(lib);
}

class EnvelopeTest : public EngineTest {};

TEST_F(EnvelopeTest, DataFolderThatIsAFileFailsWithIo) {
  // A plain file takes the folder's place, so the engine cannot create or use its data folder.
  write_text(data_dir, "not a folder");
  char* err = nullptr;
  EXPECT_EQ(qv_engine_open(config().dump().c_str(), nullptr, nullptr, &err), nullptr);
  EXPECT_EQ(take(err), R"({"code":"io","message":"读写文件失败"})");
}

TEST_F(EnvelopeTest, NewerMacDbFailsTheOpen) {
  fs::create_directories(data_dir);
  sqlite3* db = nullptr;
  sqlite3_open((data_dir / "mac.db").c_str(), &db);
  // Marks the otherwise empty database with a schema version above what this engine accepts. It is
  // closed before the open, so a lock cannot be the reason for the failure.
  sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  char* err = nullptr;
  EXPECT_EQ(qv_engine_open(config().dump().c_str(), nullptr, nullptr, &err), nullptr);
  EXPECT_EQ(take(err), R"({"code":"database","message":"数据文件来自更新版本的 Quorvel，请升级后再使用"})");
}

TEST_F(EnvelopeTest, EnvelopesAreCompactSortedAndNeverNull) {
  // No background scan, so two "engine.info" replies can be compared byte for byte.
  open({{"scan_delay_ms", 3600000}});
  std::string info = call_text("engine.info");
  EXPECT_TRUE(info.starts_with(R"({"data":{"apps":0,"commands":0,"commands_status":"ok","data_dir":")")) << info;
  EXPECT_TRUE(info.ends_with(R"("version":"0.4.0"},"ok":true})")) << info;
  // Holds only while the data folder's path, which is part of the reply, contains no space.
  EXPECT_EQ(info.find(' '), std::string::npos);
  // Null parameters are read as an empty object.
  EXPECT_EQ(take(qv_call(handle, "engine.info", nullptr)), call_text("engine.info", "{}"));

  const std::string bad_params = R"({"error":{"code":"invalid_argument","message":"参数格式不正确"},"ok":false})";
  // Parsing is strict: a cut-off text, a second value after the first and a repeated key are each
  // refused before the operation is chosen.
  EXPECT_EQ(call_text("engine.info", "{"), bad_params);
  EXPECT_EQ(call_text("engine.info", "{} {}"), bad_params);
  EXPECT_EQ(call_text("engine.info", R"({"a":1,"a":2})"), bad_params);

  const std::string unsupported = R"({"error":{"code":"unsupported","message":"当前版本不支持这个操作"},"ok":false})";
  // A null method becomes an empty name, which is simply unknown.
  EXPECT_EQ(take(qv_call(handle, nullptr, "{}")), unsupported);
  for (const char* name : {"settings", "Launch", "accounts.state", "alfred.nope"}) {
    EXPECT_EQ(call_text(name), unsupported) << name;
  }
  // A valid value that is no object leaves every parameter missing.
  EXPECT_EQ(call_text("commands.get", "[1]"),
            R"({"error":{"code":"invalid_argument","message":"缺少参数 id"},"ok":false})");
  EXPECT_EQ(call_text("commands.get", R"({"id":"1"})"),
            R"({"error":{"code":"invalid_argument","message":"参数 id 格式不正确"},"ok":false})");
  // Search items keep their declared member order.
  EXPECT_EQ(take(qv_search(handle, "zzzz-nothing", 8)),
            R"([{"key":"create","kind":"create","title":"创建命令 “zzzz-nothing”","subtitle":"按 ↩ 新建一条命令",)"
            R"("alias":null,"icon_path":null,"command_type":null,"accepts_args":false,"dangerous":false,"score":0}])");
  EXPECT_TRUE(search("").is_array());
  // A null query is read as an empty one.
  EXPECT_EQ(take(qv_search(handle, nullptr, 8)), take(qv_search(handle, "", 8)));
  // Even a limit of zero returns the item for a typed path.
  Json path = search("~/Documents", 0);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0]["kind"], "path");
}

TEST_F(EnvelopeTest, NullCallbackStillRuns) {
  char* err = nullptr;
  handle = qv_engine_open(config().dump().c_str(), nullptr, nullptr, &err);
  ASSERT_NE(handle, nullptr);
  Json s = ok("settings.get");
  // Edits the settings just read and sends the whole object back, so only this one value differs.
  s["max_results"] = 12;
  ok("settings.set", {{"settings", s}});
  // The engine was opened without a callback, so nothing can have reached the fixture's recorder.
  EXPECT_TRUE(events.texts().empty());
}

}  // namespace
}  // namespace quorvel_test
