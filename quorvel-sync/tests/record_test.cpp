// The cloud record body: what this version writes, what it keeps of other writers, and how it reads.

#include <gtest/gtest.h>

#include "quorvel_sync/record.hpp"

namespace quorvel_sync::record {
namespace {

using nlohmann::json;

// The two refusal texts split by cause: this one is for a body with a missing or wrongly typed
// part, the next for a body of sound shape whose version, type or kind is not known here.
constexpr const char* kMalformed = "这条云端记录格式不正确，已跳过";
constexpr const char* kNewer = "这条云端记录来自更新版本的 Quorvel，请先更新客户端";

// Enabled is false because a missing flag reads as true, so losing it would show. The env pairs
// are given out of order to show the sorting. The id and revision belong to the local library and
// are not written to the body.
quorvel_core::Command sample() {
  quorvel_core::Command c;
  c.id = 9;
  c.alias = "term";
  c.extra_aliases = {"t", "终端"};
  c.category = "工具";
  c.title = "打开终端";
  c.target = "/usr/bin/xterm";
  c.kind = quorvel_core::ActionKind::program;
  c.args = {"-e", "top"};
  c.working_dir = "/tmp";
  c.env = {{"B", "2"}, {"A", "1"}};
  c.enabled = false;
  c.revision = 4;
  return c;
}

TEST(RecordBodyTest, WritesCompactSortedVersionOne) {
  // Without a stored body, the time passed in serves as both the creation and the update time.
  const std::string body = command_to_body(sample(), Usage{3, 1700}, 1234, std::nullopt, {});
  EXPECT_EQ(
      body,
      R"({"binding":{"args":["-e","top"],"env":{"A":"1","B":"2"},"target":"/usr/bin/xterm","workingDir":"/tmp"},)"
      R"("createdAtMs":1234,"enabled":false,"intent":{"alias":"term","category":"工具","extraAliases":["t","终端"],)"
      R"("kind":"program","title":"打开终端"},"type":"command","updatedAtMs":1234,)"
      R"("usage":{"lastLaunchMs":1700,"launchCount":3},"v":1})");
}

TEST(RecordBodyTest, KeepsForeignKeysOfTheStoredBody) {
  // The stored body has foreign keys at the top level and inside intent, binding and usage. It has
  // no version or type, and it is still good enough to merge from.
  const std::string base =
      R"({"createdAtMs":7,"windows":{"x":1},"intent":{"alias":"old","future":true},"binding":{"target":"x","hint":2},)"
      R"("usage":{"launchCount":5,"lastLaunchMs":6,"more":1},"mac":{"role":"app","bundleId":"b"}})";
  // With no usage passed in, the stored usage stays whole, including its foreign key. Elsewhere
  // the command's own fields win and the foreign keys beside them stay.
  json out = json::parse(command_to_body(sample(), std::nullopt, 99, base, {}));
  EXPECT_EQ(out["createdAtMs"], 7);
  EXPECT_EQ(out["windows"], json({{"x", 1}}));
  EXPECT_EQ(out["intent"]["future"], true);
  EXPECT_EQ(out["intent"]["alias"], "term");
  EXPECT_EQ(out["binding"]["hint"], 2);
  EXPECT_EQ(out["usage"], json({{"launchCount", 5}, {"lastLaunchMs", 6}, {"more", 1}}));
  EXPECT_EQ(out["mac"], json({{"role", "app"}, {"bundleId", "b"}}));

  // A usage that is passed in replaces the stored object instead of merging with it, so "more" is
  // gone. An extra key mapped to no value is removed from the body.
  json replaced = json::parse(command_to_body(sample(), Usage{1, 2}, 99, base, {{"mac", std::nullopt}}));
  EXPECT_EQ(replaced["usage"], json({{"launchCount", 1}, {"lastLaunchMs", 2}}));
  EXPECT_FALSE(replaced.contains("mac"));
  // An extra key with a value also replaces the whole object: the stored bundleId does not
  // survive.
  json set = json::parse(command_to_body(sample(), std::nullopt, 99, base, {{"mac", json{{"role", "open_with"}}}}));
  EXPECT_EQ(set["mac"], json({{"role", "open_with"}}));
}

TEST(RecordBodyTest, UnreadableStoredBodyCountsAsNone) {
  // Three ways to be unreadable: not JSON, not an object, and a known key of the wrong type. The
  // last one discards the whole stored body, so the creation time falls back to 42.
  for (const char* base : {"not json", "[1,2]", R"({"createdAtMs":"7"})"}) {
    json out = json::parse(command_to_body(sample(), std::nullopt, 42, std::string(base), {}));
    EXPECT_EQ(out["createdAtMs"], 42) << base;
    EXPECT_FALSE(out.contains("usage")) << base;
  }
}

TEST(RecordBodyTest, RoundTripsTheCommand) {
  auto decoded =
      body_to_command(command_to_body(sample(), Usage{3, 4}, 55, std::nullopt, {{"mac", json{{"role", "app"}}}}));
  ASSERT_TRUE(decoded.has_value());
  quorvel_core::Command expected = sample();
  // The body holds neither of these two, so a decoded command has them at zero.
  expected.id = 0;
  expected.revision = 0;
  EXPECT_EQ(decoded->command, expected);
  EXPECT_EQ(decoded->usage, std::optional<Usage>(Usage{3, 4}));
  EXPECT_EQ(decoded->updated_at_ms, 55);
  // Only keys the reader does not use itself land in extra; the version, type and times are not
  // among them.
  ASSERT_EQ(decoded->extra.size(), 1u);
  EXPECT_EQ(decoded->extra.at("mac"), json({{"role", "app"}}));
}

TEST(RecordBodyTest, ReadRefusals) {
  // Holds a valid intent and binding without the closing brace, so the rows built on it differ
  // only in version and type.
  const std::string good_intent = R"("intent":{"alias":"a","kind":"open"},"binding":{"target":"t"})";
  struct Row {
    std::string body;
    const char* text;
  };
  // A version must be a whole number of at least 1: 0, "1" and 1.0 are malformed, while 2 is
  // newer. Type and kind follow the same split, so "note" and "link" are newer but 3 and 1 are
  // malformed. The title may be missing, yet a title that is not text refuses the whole body.
  const std::vector<Row> rows = {
      {"nope", kMalformed},
      {"[]", kMalformed},
      {R"({"type":"command",)" + good_intent + "}", kMalformed},
      {R"({"v":0,"type":"command",)" + good_intent + "}", kMalformed},
      {R"({"v":"1","type":"command",)" + good_intent + "}", kMalformed},
      {R"({"v":1.0,"type":"command",)" + good_intent + "}", kMalformed},
      {R"({"v":2,"type":"command",)" + good_intent + "}", kNewer},
      {R"({"v":1,"type":"note",)" + good_intent + "}", kNewer},
      {R"({"v":1,"type":3,)" + good_intent + "}", kMalformed},
      {R"({"v":1,"type":"command","intent":{"alias":"a","kind":"link"},"binding":{"target":"t"}})", kNewer},
      {R"({"v":1,"type":"command","intent":{"alias":"a","kind":1},"binding":{"target":"t"}})", kMalformed},
      {R"({"v":1,"type":"command","intent":{"alias":"","kind":"open"},"binding":{"target":"t"}})", kMalformed},
      {R"({"v":1,"type":"command","intent":{"kind":"open"},"binding":{"target":"t"}})", kMalformed},
      {R"({"v":1,"type":"command","intent":{"alias":"a","kind":"open"},"binding":{}})", kMalformed},
      {R"({"v":1,"type":"command","intent":{"alias":"a","kind":"open"},"binding":{"target":"t","env":{"A":1}}})",
       kMalformed},
      {R"({"v":1,"type":"command","intent":{"alias":"a","kind":"open","title":5},"binding":{"target":"t"}})",
       kMalformed},
  };
  for (const Row& row : rows) {
    auto decoded = body_to_command(row.body);
    ASSERT_FALSE(decoded.has_value()) << row.body;
    EXPECT_EQ(decoded.error(), row.text) << row.body;
  }
}

TEST(RecordBodyTest, LenientFields) {
  // The tail is either empty or starts with a comma, since it is placed after the binding. The
  // null env in the shared part counts as no env, unlike an env holding a number, which is
  // refused.
  auto read = [](const std::string& tail) {
    return body_to_command(R"({"v":1,"type":"command","intent":{"alias":"a","kind":"open"},)"
                           R"("binding":{"target":"t","env":null})" +
                           tail + "}");
  };
  auto plain = read("");
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->command.enabled);
  EXPECT_EQ(plain->command.title, "");
  EXPECT_FALSE(plain->usage.has_value());
  // A flag of the wrong type falls back to true instead of refusing the record.
  EXPECT_EQ(read(R"(,"enabled":"no")")->command.enabled, true);
  EXPECT_EQ(read(R"(,"enabled":false)")->command.enabled, false);
  // An empty usage object is a usage of zeros, while a usage that is not an object, as in the next
  // row, is no usage at all.
  EXPECT_EQ(read(R"(,"usage":{})")->usage, std::optional<Usage>(Usage{0, 0}));
  EXPECT_FALSE(read(R"(,"usage":3)")->usage.has_value());
  // Bad numbers are dropped one by one: the negative count becomes 0 and the launch time beside it
  // stays 8.
  EXPECT_EQ(read(R"(,"usage":{"launchCount":-1,"lastLaunchMs":8})")->usage, std::optional<Usage>(Usage{0, 8}));
  EXPECT_EQ(read(R"(,"updatedAtMs":"x")")->updated_at_ms, 0);
  // Three keys are added but only mac and zz count as extra, because createdAtMs is a known key.
  EXPECT_EQ(read(R"(,"mac":{},"zz":1,"createdAtMs":4)")->extra.size(), 2u);
}

TEST(TargetClassTest, Table) {
  struct Row {
    const char* target;
    TargetClass expected;
  };
  // Letter case and outer spaces do not matter. One letter before a colon is a drive, whereas a
  // longer scheme is judged by its name. A variable needs text between two percent signs, so "50%"
  // and "%%" decide nothing. A backslash alone is enough for Windows, and a bare word stays
  // unknown.
  const std::vector<Row> rows = {
      {"shortcuts://run-shortcut", TargetClass::mac},
      {"/Applications/Safari.app", TargetClass::mac},
      {"~/bin/tool", TargetClass::mac},
      {"/usr/bin/git", TargetClass::mac},
      {"Foo.APP", TargetClass::mac},
      {"/applications/x", TargetClass::mac},
      {"C:", TargetClass::windows},
      {"D:/tools/x", TargetClass::windows},
      {"E:\\x", TargetClass::windows},
      {"%APPDATA%\\x", TargetClass::windows},
      {"50%", TargetClass::unknown},
      {"%%", TargetClass::unknown},
      {"notepad.exe", TargetClass::windows},
      {"ms-settings:display", TargetClass::windows},
      {"https://example.com", TargetClass::portable},
      {"mailto:someone", TargetClass::portable},
      {"notepad", TargetClass::unknown},
      {"tools\\x", TargetClass::windows},
      {"  /tmp  ", TargetClass::mac},
      {"\\\\server\\share", TargetClass::windows},
  };
  for (const Row& row : rows) EXPECT_EQ(classify_target(row.target), row.expected) << row.target;
}

}  // namespace
}  // namespace quorvel_sync::record
