/*
 * Checks the pinyin used for searching at three levels: the reading of a single character, the
 * full and initial forms of a whole text, and the hits an index finds with those forms. The forms
 * prefer a phrase's reading to the readings of its characters, so the same character can read
 * differently in the two levels. The last test loads names from a fixture file and measures the
 * share found instead of demanding each one.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pinyin.hpp"
#include "pinyin_table.hpp"
#include "quorvel_core/search_index.hpp"

namespace quorvel_core {
namespace {

TEST(PinyinTable, GivesOnePlainReadingPerHanCharacter) {
  // Readings keep ü as a UTF-8 letter, not as "v" or "u". The last case lies above U+FFFF, so the
  // lookup must take full code points.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {U'中', "zhong"},
      {U'文', "wen"},
      {U'绿', "l\xC3\xBC"},
      {U'女', "n\xC3\xBC"},
      {U'略',
       "l\xC3\xBC"
       "e"},
      {U'服', "fu"},
      {U'务', "wu"},
      {U'器', "qi"},
      {U'㐀', "qiu"},
      {0x20000, "he"},
  };
  for (const auto& [c, reading] : cases) EXPECT_EQ(pinyin_table::reading(c), reading) << static_cast<int>(c);
}

TEST(PinyinTable, TakesTheReadingPeopleUseInWords) {
  // These characters have several readings and the table holds one. 行 is "xing" and 长 is "zhang"
  // here, while the phrase tests below expect "hang" in 银行 and "chang" in 长沙.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {U'地', "di"}, {U'的', "de"}, {U'了', "le"}, {U'得', "de"}, {U'行', "xing"}, {U'长', "zhang"},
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
  // Characters other than Han go into both forms, case folded: in 绿-Go the initials shorten 绿 to
  // "l" but keep "-go" whole.
  const std::vector<Case> cases = {
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "fuwuqi", "fwq"},  // 服务器
      {"VS \xE4\xBB\xA3\xE7\xA0\x81", "vsdaima", "vsdm"},         // VS 代码
      {"\xE7\xBB\xBF-Go", "l\xC3\xBC-go", "l-go"},                // 绿-Go
      {" a b ", "ab", "ab"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const PinyinForms forms = pinyin_forms(c.text);
    EXPECT_EQ(forms.full, c.full) << c.text;
    EXPECT_EQ(forms.initials, c.initials) << c.text;
  }
}

TEST(PinyinForms, WordsWithTheirOwnReadingComeFromThePhraseTableLongestFirst) {
  struct Case {
    std::string text, full, initials;
  };
  // 乐 shows the lookup order: 音乐 is a phrase and gives "yue", while 快乐 gives "le". A space inside
  // 音 乐 breaks the phrase, so 乐 falls back to "le" even though the space is dropped from the
  // result.
  const std::vector<Case> cases = {
      {"地图", "ditu", "dt"},
      {"音乐", "yinyue", "yy"},
      {"银行", "yinhang", "yh"},
      {"重庆", "chongqing", "cq"},
      {"长沙", "changsha", "cs"},
      {"网易云音乐", "wangyiyunyinyue", "wyyyy"},
      {"招商银行 App", "zhaoshangyinhangapp", "zsyhapp"},
      {"音 乐", "yinle", "yl"},  // white space ends a word
      {"快乐", "kuaile", "kl"},
  };
  for (const Case& c : cases) {
    const PinyinForms forms = pinyin_forms(c.text);
    EXPECT_EQ(forms.full, c.full) << c.text;
    EXPECT_EQ(forms.initials, c.initials) << c.text;
  }
}

// The share of common application and command names that a search by their full pinyin, and one by its
// initials, finds.
TEST(PinyinForms, CommonNamesAreFoundByTheirPinyin) {
  std::ifstream list(std::string(QUORVEL_TEST_FIXTURES) + "/common_names.tsv");
  struct Name {
    std::string text, full, initials;
  };
  std::vector<Name> names;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.starts_with('#')) continue;
    // Each data line holds the text, its full pinyin and its initials, separated by two tabs.
    const auto first = line.find('\t');
    const auto second = line.find('\t', first + 1);
    names.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  // Without this check an unreadable fixture would pass, since both shares below would compare 0
  // with 0.
  ASSERT_GE(names.size(), 100u);
  std::vector<Command> commands;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The name is stored as the title and the alias is a neutral "x" with a number, so a hit has
    // to come from the title's pinyin.
    Command c = Command::create("x" + std::to_string(i), names[i].text, "/x");
    c.id = static_cast<std::int64_t>(i + 1);
    commands.push_back(std::move(c));
  }
  const SearchIndex index = SearchIndex::new_with_usage(std::move(commands), {});
  auto finds = [&](std::string_view query, std::int64_t id) {
    // A name counts as found when it is among the first 50 hits, whatever its rank.
    for (const auto& hit : index.search(query, 50)) {
      if (hit.command.id == id) return true;
    }
    return false;
  };
  std::size_t by_full = 0, by_initials = 0;
  std::string missed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto id = static_cast<std::int64_t>(i + 1);
    const bool full = finds(names[i].full, id);
    const bool initials = finds(names[i].initials, id);
    by_full += full ? 1 : 0;
    by_initials += initials ? 1 : 0;
    if (!full || !initials) missed += " " + names[i].text;
  }
  // Multiplying both sides avoids rounding: with 120 names, 114 hits are enough, as 11400 equals
  // 120 * 95.
  EXPECT_GE(by_full * 100, names.size() * 95) << "missed:" << missed;
  EXPECT_GE(by_initials * 100, names.size() * 95) << "missed:" << missed;
}

}  // namespace
}  // namespace quorvel_core
