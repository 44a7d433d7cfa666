/*
 * Pins the exact JSON text of errors and engine events, and how an event sink delivers. Errors are
 * written with sorted keys and leave out an absent cloud code, while events put "type" first, then
 * their members in declared order, and write absent values as null. The tests compare whole
 * strings, so a change in key order or spacing fails them.
 */
#include <gtest/gtest.h>

#include <quorvel_core/strict_json.hpp>

#include "quorvel_mac_core/error.hpp"
#include "quorvel_mac_core/events.hpp"

namespace quorvel_mac_core {
namespace {

std::string dump(const nlohmann::json& v) { return quorvel_core::dump_json(v); }

TEST(CoreErrorTest, JsonFormsKeepSortedKeysAndOmitAbsentCloudCode) {
  EXPECT_EQ(dump(CoreError::make(ErrorCode::invalid_argument, "参数格式不正确").to_json()),
            R"({"code":"invalid_argument","message":"参数格式不正确"})");
  EXPECT_EQ(dump(CoreError::cloud("protocol", "Quorvel 正在退出").to_json()),
            R"({"cloud_code":"protocol","code":"cloud","message":"Quorvel 正在退出"})");
  EXPECT_EQ(dump(CoreError::from_io().to_json()), R"({"code":"io","message":"读写文件失败"})");
  EXPECT_EQ(dump(CoreError::from_sqlite().to_json()), R"({"code":"database","message":"数据库操作失败"})");
  // The helper's code goes into cloud_code and its message is kept word for word, while the
  // error's own code is always cloud.
  auto sync = CoreError::from_sync_call("protocol", "helper said no");
  EXPECT_EQ(sync.code, ErrorCode::cloud);
  EXPECT_EQ(sync.cloud_code, "protocol");
  EXPECT_EQ(sync.message, "helper said no");
}

TEST(CoreErrorTest, CodeNamesRoundTripInDeclaredOrder) {
  // The position in this list is the enum's numeric value: index 3 must be busy. A code inserted
  // in the middle of the enum shifts the later ones and fails here.
  const char* names[] = {"invalid_argument", "not_found",   "conflict", "busy", "io",
                         "database",         "unsupported", "internal", "cloud"};
  for (int i = 0; i < 9; ++i) {
    auto code = static_cast<ErrorCode>(i);
    EXPECT_EQ(error_code_name(code), names[i]);
    EXPECT_EQ(error_code_from_name(names[i]), code);
  }
  // Names are matched with case, so "Busy" is unknown although "busy" is valid.
  EXPECT_FALSE(error_code_from_name("Busy"));
}

TEST(EngineEventTest, WritesTypeFirstThenDeclaredMembers) {
  EXPECT_EQ(event_json(events::CatalogChanged{212, 1, 0}),
            R"({"type":"catalog_changed","apps":212,"added":1,"removed":0})");
  EXPECT_EQ(event_json(events::CommandsChanged{}), R"({"type":"commands_changed"})");
  EXPECT_EQ(event_json(events::SettingsChanged{}), R"({"type":"settings_changed"})");
  EXPECT_EQ(event_json(events::AccountChanged{}), R"({"type":"account_changed"})");
  EXPECT_EQ(event_json(events::Warning{"命令库无法打开，请在恢复窗口中选择备份恢复"}),
            R"({"type":"warning","message":"命令库无法打开，请在恢复窗口中选择备份恢复"})");
  EXPECT_EQ(event_json(events::SyncStatus{true, false, true, false, std::nullopt, "已同步", "ok", std::nullopt}),
            R"({"type":"sync_status","enabled":true,"running":false,"ok":true,"paused":false,"error":null,)"
            R"("text":"已同步","tone":"ok","last_sync_ms":null})");
  // An empty text stays an empty string and a negative time is written as it is; neither turns
  // into null.
  EXPECT_EQ(event_json(events::SyncStatus{false, false, false, true, "断开", "", "", -5}),
            R"({"type":"sync_status","enabled":false,"running":false,"ok":false,"paused":true,"error":"断开",)"
            R"("text":"","tone":"","last_sync_ms":-5})");
}

TEST(EngineEventTest, EscapesControlsAndReplacesInvalidBytes) {
  EXPECT_EQ(event_json(events::Warning{"a\"b\\c\n\x01\xff"}),
            "{\"type\":\"warning\",\"message\":\"a\\\"b\\\\c\\n\\u0001\xEF\xBF\xBD\"}");
  // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. The output must still pass the
  // strict parser.
  auto parsed = quorvel_core::parse_json_strict(event_json(events::Warning{"\xc3\x28"}));
  EXPECT_TRUE(parsed.has_value());
}

TEST(EventSinkTest, EmptySinkDropsAndFilledSinkDeliversEachEvent) {
  const EngineEvent changed{std::in_place_type<events::CommandsChanged>};
  // Emitting through a sink without a handler must simply return.
  EventSink{}.emit(changed);
  int seen = 0;
  EventSink sink([&](const EngineEvent& e) { seen += std::holds_alternative<events::CommandsChanged>(e); });
  sink.emit(changed);
  sink.emit(changed);
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace quorvel_mac_core
