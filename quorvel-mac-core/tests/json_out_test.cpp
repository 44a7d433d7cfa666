// String literals of the direct JSON writer: plain text in runs, escapes, UTF-8 kept and broken bytes replaced,
// wherever in the text they stand.

#include <string>

#include <gtest/gtest.h>

#include "quorvel_mac_core/json_out.hpp"

namespace quorvel_mac_core::json_out {
namespace {

std::string literal(std::string_view text) {
  std::string out = "x";
  append_string(out, text);
  return out;
}

TEST(JsonOut, StringLiterals) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "x\"\""},
      {"Command 12", "x\"Command 12\""},
      {"a\"b\\c", "x\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "x\"\\n\\r\\t\\b\\f\""},
      {std::string("a\x01z\x1f", 4), "x\"a\\u0001z\\u001f\""},
      {std::string("nul\0end", 7), "x\"nul\\u0000end\""},
      {"\x7f", "x\"\x7f\""},
      {"音乐 1", "x\"音乐 1\""},
      {"ab\xF0\x9F\x98\x80z", "x\"ab\xF0\x9F\x98\x80z\""},              // four bytes
      {"a\xFFz", "x\"a\xEF\xBF\xBDz\""},                                // never a lead byte
      {"a\xC0\x80z", "x\"a\xEF\xBF\xBD\xEF\xBF\xBDz\""},                // overlong
      {"a\xED\xA0\x80", "x\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"ok\xE9\x9F", "x\"ok\xEF\xBF\xBD\""},                            // cut at the end: one
      {"a\xE2\x82z", "x\"a\xEF\xBF\xBDz\""},                            // cut before a letter
      {"\xE9\x9F\xB3\"\xE4", "x\"\xE9\x9F\xB3\\\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(literal(c.text), c.json) << c.text;
}

TEST(JsonOut, ListsOfStrings) {
  std::string out;
  append_strings(out, {});
  append_strings(out, {"a"});
  append_strings(out, {"b\"c", "", "音乐"});
  EXPECT_EQ(out, "[][\"a\"][\"b\\\"c\",\"\",\"音乐\"]");
}

}  // namespace
}  // namespace quorvel_mac_core::json_out
