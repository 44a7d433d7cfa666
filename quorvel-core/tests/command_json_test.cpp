/*
 * Pins the JSON forms of a command: the text form, the value tree and the way back from each. One
 * sample with every field filled is compared with exact strings, so a change in key order,
 * escaping or spacing shows at once. The reading tests then cover which keys may be absent, which
 * input is refused and how repeated names are treated. The small helpers for action kinds, lists
 * and maps are checked at the end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_core/command_json.hpp"
#include "quorvel_core/strict_json.hpp"

namespace quorvel_core {
namespace {

Command sample() {
  Command c;
  c.id = 7;
  c.alias = "code";
  c.extra_aliases = {"vs", "\xE4\xBB\xA3\xE7\xA0\x81"};
  c.category = "\xE5\xBC\x80\xE5\x8F\x91";
  c.title = "VS \"Code\"";
  c.target = "/usr/bin/code";
  c.kind = ActionKind::program;
  c.args = {"--new-window", "~/src"};
  c.working_dir = "/tmp";
  // Given out of order on purpose: "A" (0x41) sorts before "b" (0x62) in the output.
  c.env = {{"b", "2"}, {"A", "1"}};
  c.enabled = false;
  c.revision = 3;
  return c;
}

TEST(CommandJson, TextKeepsDeclarationOrderAndEnvByteOrder) {
  EXPECT_EQ(command_to_text(sample()),
            "{\"id\":7,\"alias\":\"code\",\"extra_aliases\":[\"vs\",\"\xE4\xBB\xA3\xE7\xA0\x81\"],"
            "\"category\":\"\xE5\xBC\x80\xE5\x8F\x91\",\"title\":\"VS \\\"Code\\\"\",\"target\":\"/usr/bin/code\","
            "\"kind\":\"program\",\"args\":[\"--new-window\",\"~/src\"],\"working_dir\":\"/tmp\","
            "\"env\":{\"A\":\"1\",\"b\":\"2\"},\"enabled\":false,\"revision\":3}");
}

// Same data as the text form, but in nlohmann's default object, which sorts its keys; "alias"
// therefore comes first and "id" only after "extra_aliases".
TEST(CommandJson, ValueTreeHasKeysInByteOrder) {
  EXPECT_EQ(
      dump_json(command_to_json(sample())),
      "{\"alias\":\"code\",\"args\":[\"--new-window\",\"~/src\"],\"category\":\"\xE5\xBC\x80\xE5\x8F\x91\","
      "\"enabled\":false,\"env\":{\"A\":\"1\",\"b\":\"2\"},\"extra_aliases\":[\"vs\",\"\xE4\xBB\xA3\xE7\xA0\x81\"],"
      "\"id\":7,\"kind\":\"program\",\"revision\":3,\"target\":\"/usr/bin/code\",\"title\":\"VS \\\"Code\\\"\","
      "\"working_dir\":\"/tmp\"}");
}

TEST(CommandJson, BothFormsReadBack) {
  EXPECT_EQ(command_from_text(command_to_text(sample())).value(), sample());
  EXPECT_EQ(command_from_json(command_to_json(sample())).value(), sample());
  // The command with defaults covers the empty lists, map and strings, which the full sample
  // cannot.
  const Command plain = Command::create("a", "", "/x");
  EXPECT_EQ(command_from_text(command_to_text(plain)).value(), plain);
}

TEST(CommandJson, OptionalKeysDefaultAndUnknownKeysAreIgnored) {
  // The keys stand in an unusual order, "binding" is unknown, and the lists, the category, the
  // working directory and the environment are absent.
  const auto read = command_from_text(
      R"({"revision":0,"enabled":true,"kind":"open","target":"/x","title":"T","alias":"a","id":1,"binding":null})");
  // Stops the test on failure, because the value is dereferenced below.
  ASSERT_TRUE(read.has_value()) << read.error();
  Command expected = Command::create("a", "T", "/x");
  expected.id = 1;
  EXPECT_EQ(*read, expected);
}

TEST(CommandJson, RefusesMalformedInput) {
  // Kept without braces so that a case can append one more key or wrap the members in the wrong
  // kind of bracket.
  const std::string complete =
      R"("id":1,"alias":"a","title":"T","target":"/x","kind":"open","enabled":true,"revision":0)";
  // The first seven texts each lack one required key. The later ones break a single rule each: a
  // repeated key, an unknown or wrongly cased kind, a wrong type, an id one above the largest
  // signed 64-bit value, an array at the root, or a byte that UTF-8 never uses.
  const std::vector<std::string> refused = {
      "{" + std::string(R"("alias":"a","title":"T","target":"/x","kind":"open","enabled":true,"revision":0)") + "}",
      "{" + std::string(R"("id":1,"title":"T","target":"/x","kind":"open","enabled":true,"revision":0)") + "}",
      "{" + std::string(R"("id":1,"alias":"a","target":"/x","kind":"open","enabled":true,"revision":0)") + "}",
      "{" + std::string(R"("id":1,"alias":"a","title":"T","kind":"open","enabled":true,"revision":0)") + "}",
      "{" + std::string(R"("id":1,"alias":"a","title":"T","target":"/x","enabled":true,"revision":0)") + "}",
      "{" + std::string(R"("id":1,"alias":"a","title":"T","target":"/x","kind":"open","revision":0)") + "}",
      "{" + std::string(R"("id":1,"alias":"a","title":"T","target":"/x","kind":"open","enabled":true)") + "}",
      "{" + complete + R"(,"alias":"b"})",  // key given twice
      R"({"id":1,"alias":"a","title":"T","target":"/x","kind":"Open","enabled":true,"revision":0})",
      R"({"id":1,"alias":"a","title":"T","target":"/x","kind":"shell","enabled":true,"revision":0})",
      R"({"id":"1","alias":"a","title":"T","target":"/x","kind":"open","enabled":true,"revision":0})",
      R"({"id":1.5,"alias":"a","title":"T","target":"/x","kind":"open","enabled":true,"revision":0})",
      R"({"id":9223372036854775808,"alias":"a","title":"T","target":"/x","kind":"open","enabled":true,"revision":0})",
      R"({"id":1,"alias":"a","title":"T","target":"/x","kind":"open","enabled":1,"revision":0})",
      "{" + complete + R"(,"args":["a",1]})",
      "{" + complete + R"(,"env":{"A":1}})",
      "{" + complete + R"(,"category":null})",
      "[" + complete + "]",
      "{" + complete + ",\"title\":\"\xFF\"}",
  };
  for (const std::string& text : refused) EXPECT_FALSE(command_from_text(text).has_value()) << text;
  // The counterpart to the refusals: the shared base is valid, so what each case changed is the
  // reason it failed.
  EXPECT_TRUE(command_from_text("{" + complete + "}").has_value());

  // A name repeated inside env keeps its last value.
  auto repeated = command_from_text("{" + complete + R"(,"env":{"A":"1","B":"x","A":"2"}})");
  ASSERT_TRUE(repeated.has_value()) << repeated.error();
  EXPECT_EQ(repeated->env, (std::map<std::string, std::string>{{"A", "2"}, {"B", "x"}}));
}

TEST(ActionKindJson, IsAQuotedName) {
  // The expected text includes the quotes, being a complete JSON value; the bare word and the
  // upper-case name are refused below.
  EXPECT_EQ(action_kind_to_json_text(ActionKind::open), "\"open\"");
  EXPECT_EQ(action_kind_to_json_text(ActionKind::program), "\"program\"");
  EXPECT_EQ(action_kind_from_json_text("\"program\"").value(), ActionKind::program);
  EXPECT_FALSE(action_kind_from_json_text("open").has_value());
  EXPECT_FALSE(action_kind_from_json_text("\"OPEN\"").has_value());
}

TEST(StoredListsJson, ReadStringListsAndMaps) {
  EXPECT_EQ(string_list_from_json(nlohmann::json::parse(R"(["a","b"])")).value(), (std::vector<std::string>{"a", "b"}));
  // An object is no list and, further down, an array is no map, even when the strings inside would
  // fit.
  EXPECT_FALSE(string_list_from_json(nlohmann::json::parse(R"({"a":"b"})")).has_value());
  EXPECT_EQ(string_map_from_json(nlohmann::json::parse(R"({"b":"2","A":"1"})")).value(),
            (std::map<std::string, std::string>{{"A", "1"}, {"b", "2"}}));
  EXPECT_FALSE(string_map_from_json(nlohmann::json::parse(R"(["a"])")).has_value());
}

}  // namespace
}  // namespace quorvel_core
