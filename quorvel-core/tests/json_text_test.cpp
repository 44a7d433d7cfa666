// Text written directly must be byte for byte what the shared writer makes of the same value.
#include "quorvel_core/json_text.hpp"

#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "quorvel_core/strict_json.hpp"

namespace quorvel_core {
namespace {

using namespace std::string_literals;

std::string written(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

TEST(JsonText, StringsAreWrittenAsTheSharedWriterWritesThem) {
  // The s suffix keeps the full length of the literal that holds \0; without it that string would
  // end after "nul".
  const std::string cases[] = {
      "",
      "plain",
      "say \"hi\" \\ there",
      "tab\tline\nfeed\fback\bcarriage\r",
      "nul\0one\x01unit\x1f del\x7f"s,
      "音乐 ü ①",
      "\xEF\xBF\xBD stays",
      "cut \xE9\x9F",
      "lone \xFF and \xC0\xAF",
      "surrogate \xED\xA0\x80",
  };
  for (const std::string& text : cases) EXPECT_EQ(written(text), dump_json(nlohmann::json(text))) << text;
}

TEST(JsonText, RandomBytesAreWrittenAsTheSharedWriterWritesThem) {
  // The fixed seed gives the same texts on each run, so the round number printed on failure
  // identifies the text.
  std::mt19937 random(7);
  const std::string alphabet = "a\"\\\n\x01\x7f \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xFF\x80";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Draws single bytes, 0 to 11 of them, so the multi-byte characters of the alphabet turn up
    // whole, cut or out of order.
    for (int n = static_cast<int>(random() % 12); n > 0; --n) text.push_back(alphabet[random() % alphabet.size()]);
    ASSERT_EQ(written(text), dump_json(nlohmann::json(text))) << round;
  }
}

TEST(JsonText, NumbersListsAndKeys) {
  std::string out;
  // The key call writes the quotes and the colon; the brackets and commas around the numbers come
  // from the caller.
  append_json_key(out, "ids");
  out.push_back('[');
  // This value has no positive counterpart in 64 bits, so negating it before writing the digits
  // would overflow.
  append_json_number(out, std::numeric_limits<std::int64_t>::min());
  out.push_back(',');
  append_json_number(out, 0);
  out.push_back(',');
  append_json_number(out, 42);
  out += "],";
  append_json_strings(out, {"a", "b\"c"});
  EXPECT_EQ(out, R"("ids":[-9223372036854775808,0,42],["a","b\"c"])");
  std::string empty;
  append_json_strings(empty, {});
  EXPECT_EQ(empty, "[]");
}

}  // namespace
}  // namespace quorvel_core
