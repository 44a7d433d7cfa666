/*
 * Checks which texts parse_json_strict refuses and how dump_json writes values back. Repeated
 * names are refused at the top level and in nested objects, except directly inside an env object,
 * where the last value wins.
 */
#include "quorvel_core/strict_json.hpp"

#include <gtest/gtest.h>

namespace quorvel_core {
namespace {

struct Refused {
  const char* name;
  std::string text;
};

TEST(StrictJson, RefusesWhatLenientParsersAccept) {
  const Refused cases[] = {
      {"duplicate key", R"({"a":1,"a":2})"},
      {"duplicate nested key", R"({"a":{"b":1,"b":1}})"},
      {"duplicate env member", R"({"env":{},"env":{}})"},
      {"duplicate key inside env's value", R"({"env":{"A":{"x":1,"x":2}}})"},
      {"duplicate key in an env array", R"({"env":[{"A":1,"A":2}]})"},
      {"invalid utf-8 in string", "{\"a\":\"\xff\"}"},
      {"truncated utf-8", "\"\xe4\xb8\""},
      {"trailing text", R"({"a":1} x)"},
      {"two values", "1 2"},
      {"empty", ""},
  };
  // EXPECT rather than ASSERT, so one accepted text does not hide the cases after it, and the name
  // tells which one failed.
  for (const auto& c : cases) EXPECT_FALSE(parse_json_strict(c.text).has_value()) << c.name;
}

TEST(StrictJson, ANameRepeatedInsideEnvKeepsItsLastValue) {
  auto value = parse_json_strict(R"({"command":{"alias":"a","env":{"PATH":"/one","LANG":"C","PATH":"/two"}}})");
  ASSERT_TRUE(value.has_value()) << value.error();
  EXPECT_EQ((*value)["command"]["env"], (nlohmann::json{{"LANG", "C"}, {"PATH", "/two"}}));
}

TEST(StrictJson, KeepsEqualKeysInDifferentObjects) {
  auto value = parse_json_strict(R"({"a":{"a":1},"b":[{"a":2},{"a":3}]})");
  ASSERT_TRUE(value.has_value()) << value.error();
  EXPECT_EQ((*value)["b"][1]["a"], 3);
}

TEST(StrictJson, DepthLimitCountsContainers) {
  // nested(3) is "[[[]]]"; a limit of 128 therefore admits 128 open containers and refuses the
  // 129th.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(parse_json_strict(nested(128), 128).has_value());
  EXPECT_FALSE(parse_json_strict(nested(129), 128).has_value());
}

TEST(StrictJson, DumpsCompactUnescapedUtf8) {
  auto value = parse_json_strict(R"({"b":"中文","a":[1,true,null]})");
  ASSERT_TRUE(value.has_value());
  // nlohmann::json keeps object keys sorted, so "a" is written before "b" although it was read
  // second.
  EXPECT_EQ(dump_json(*value), R"({"a":[1,true,null],"b":"中文"})");
}

TEST(StrictJson, DumpNeverThrowsOnInvalidUtf8) {
  nlohmann::json value = std::string("a\xff");
  // The stray byte becomes U+FFFD, the three bytes EF BF BD, where nlohmann's default dump would
  // throw.
  EXPECT_EQ(dump_json(value), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace quorvel_core
