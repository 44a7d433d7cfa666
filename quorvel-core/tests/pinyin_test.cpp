#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pinyin.hpp"
#include "pinyin_table.hpp"

namespace quorvel_core {
namespace {

TEST(PinyinTable, GivesOnePlainReadingPerHanCharacter) {
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {U'中', "zhong"}, {U'文', "wen"}, {U'绿', "l\xC3\xBC"}, {U'女', "n\xC3\xBC"}, {U'略', "l\xC3\xBC" "e"},
      {U'服', "fu"},    {U'务', "wu"},  {U'器', "qi"},         {U'㐀', "qiu"},       {0x20000, "he"},
  };
  for (const auto& [c, reading] : cases) EXPECT_EQ(pinyin_table::reading(c), reading) << static_cast<int>(c);
}

TEST(PinyinTable, NothingOutsideHan) {
  for (char32_t c : {U'a', U'Z', U'0', U'ü', U'あ', U'한', char32_t{0x10FFFF}, char32_t{0x3FFFF}, char32_t{0x40000}}) {
    EXPECT_TRUE(pinyin_table::reading(c).empty()) << static_cast<int>(c);
  }
}

TEST(PinyinForms, ReplacesHanKeepsOthersDropsWhiteSpace) {
  struct Case {
    std::string text, full, initials;
  };
  const std::vector<Case> cases = {
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "fuwuqi", "fwq"},                 // 服务器
      {"VS \xE4\xBB\xA3\xE7\xA0\x81", "vsdaima", "vsdm"},                        // VS 代码
      {"\xE7\xBB\xBF-Go", "l\xC3\xBC-go", "l-go"},                               // 绿-Go
      {" a b ", "ab", "ab"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const PinyinForms forms = pinyin_forms(c.text);
    EXPECT_EQ(forms.full, c.full) << c.text;
    EXPECT_EQ(forms.initials, c.initials) << c.text;
  }
}

}  // namespace
}  // namespace quorvel_core
