/*
 * Fixes the ranking and listing behaviour of the search index with worked examples. Commands go in
 * with a usage map, the index prepares normalised and pinyin texts, and a query returns enabled
 * commands ordered by score, then usage bonus, then normalised primary alias, then id. The filter
 * is the wider view: it also reads targets and includes disabled commands. Later tests go below
 * the index, to the prepared texts, the bonus formula and the text helpers, and end with how
 * indexes share their records.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_core/search_index.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

// A fixed time handed to search_at, so that the recency part of the bonus doesn't depend on the
// clock.
constexpr std::int64_t now = 1'700'000'000'000;
constexpr std::int64_t hour = 3'600'000;

// The target contains the alias. Search ignores targets but the filter reads them, so filter tests
// that need a different target overwrite it.
Command cmd(std::int64_t id, std::string alias, std::string title = "", std::vector<std::string> extra = {}) {
  Command c = Command::create(alias, title, "/target/" + alias);
  c.id = id;
  c.extra_aliases = std::move(extra);
  return c;
}

// Gives the score when exactly one command matches, otherwise the negated number of hits: 0 for no
// match, -2 for two. An unexpected extra hit therefore can't pass for a score.
std::int32_t only_score(const SearchIndex& index, std::string_view query) {
  const auto hits = index.search_at(query, 50, now);
  return hits.size() == 1 ? hits[0].score : -static_cast<std::int32_t>(hits.size());
}

std::vector<std::int64_t> ids(const std::vector<SearchHit>& hits) {
  std::vector<std::int64_t> out;
  for (const SearchHit& h : hits) out.push_back(h.command.id);
  return out;
}

struct ScoreCase {
  std::string alias;
  std::string title;
  std::string query;
  std::int32_t expected;  // 0: no match
};

// The tiers as the ranking rules number them, written out so that a changed constant fails here.
TEST(SearchScore, EachTierOfAliasAndTitle) {
  // Several cases fit more than one tier and show that the best one counts. For alias "xcode" with
  // title "Code", the query "code" is inside the alias (600) but begins the title (700), so 700 is
  // expected. "vsc" against "xvzszc" matches only as letters in order, hence 300.
  const std::vector<ScoreCase> cases = {
      {"g", "", "g", 1000},
      {"gi", "", "g", 800},
      {"vs-code", "", "vscode", 900},
      {"vs-code", "", "vsc", 750},
      {"vscode", "", "vs-code", 900},
      {"vs-code", "", "vs-c", 800},  // a plain prefix is tried first
      {"vs-code", "", "vs-code-", 900},
      {"xvscode", "", "vsc", 600},
      {"xvzszc", "", "vsc", 300},
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "", "fuwu", 500},  // 服务器
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "", "fwq", 500},
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "", "\xE6\x9C\x8D", 800},
      {"\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8", "", "\xE6\x9C\x8D\xE5\x99\xA8", 300},
      {"zz", "Visual Studio Code", "visual", 700},
      {"zz", "Visual Studio Code", "visual studio code", 700},
      {"zz", "Visual Studio Code", "visualstu", 650},
      {"zz", "Visual Studio Code", "studio", 600},
      {"zz", "\xE7\xBB\x88\xE7\xAB\xAF\xE7\xAA\x97\xE5\x8F\xA3", "zhongd", 500},  // 终端窗口
      {"zz", "\xE7\xBB\x88\xE7\xAB\xAF\xE7\xAA\x97\xE5\x8F\xA3", "zdck", 500},
      {"zz", "Visual Studio Code", "vsc", 300},
      {"code", "Code Editor", "code", 1000},  // alias and title: the larger
      {"cx", "Code Editor", "code", 700},
      {"xcode", "Code", "code", 700},
      {"code", "", "  CODE  ", 1000},         // the query is normalised
      {"\xEF\xBC\xA3ode", "", "code", 1000},  // so is the alias (Ｃode)
      {"code", "", "xyz", 0},
      {"code", "", "-", 0},
  };
  for (const ScoreCase& c : cases) {
    const SearchIndex index = SearchIndex::new_with_usage({cmd(1, c.alias, c.title)}, {});
    EXPECT_EQ(only_score(index, c.query), c.expected == 0 ? 0 : c.expected)
        << c.alias << " / " << c.title << " / " << c.query;
  }
}

TEST(SearchScore, BestAliasOfACommandCounts) {
  // Both primary aliases give 800 for the prefix "g". The extra alias "g" of command 1 is an exact
  // match and lifts it to 1000.
  const SearchIndex index = SearchIndex::new_with_usage({cmd(1, "gi", "", {"g"}), cmd(2, "gi")}, {});
  const auto hits = index.search_at("g", 50, now);
  ASSERT_EQ(ids(hits), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(hits[0].score, 1000);
  EXPECT_EQ(hits[1].score, 800);
}

TEST(SearchIndex, EmptyOrBlankQueryListsEnabledCommandsByBonusAliasId) {
  Command off = cmd(9, "aaa");
  off.enabled = false;
  // Command 1 has the last alias but the only bonus, so it leads; the others follow by alias and
  // then by id. The disabled "aaa" would come first among the aliases if it were listed.
  const SearchIndex index =
      SearchIndex::new_with_usage({cmd(4, "b"), cmd(3, "b"), cmd(2, "a"), cmd(1, "z"), off}, {{1, {1, now}}});
  for (const std::string query : {"", "   ", "\u3000"}) {
    const auto hits = index.search_at(query, 50, now);
    EXPECT_EQ(ids(hits), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // The bonus affects the order but isn't added to the score, so command 1 reports 100 like the
    // rest.
    for (const SearchHit& h : hits) EXPECT_EQ(h.score, 100);
  }
}

TEST(SearchIndex, LimitIsCappedAtFifty) {
  std::vector<Command> commands;
  for (int i = 1; i <= 60; ++i) commands.push_back(cmd(i, "c" + std::to_string(i)));
  const SearchIndex index = SearchIndex::new_with_usage(commands, {});
  // A limit of 0 is taken literally and returns nothing; it doesn't mean "no limit".
  EXPECT_TRUE(index.search_at("c", 0, now).empty());
  EXPECT_EQ(index.search_at("c", 200, now).size(), 50u);
  EXPECT_EQ(index.search_at("c", 3, now).size(), 3u);
  EXPECT_EQ(index.search("c", 7).size(), 7u);
}

TEST(SearchIndex, TiesFallToPrimaryAliasThenId) {
  // "TA" and "ta" are equal once normalised, so ids 2 and 3 are ordered by id, as are 1 and 5. The
  // order of insertion plays no part.
  const SearchIndex index = SearchIndex::new_with_usage({cmd(5, "tb"), cmd(2, "ta"), cmd(1, "tb"), cmd(3, "TA")}, {});
  EXPECT_EQ(ids(index.search_at("t", 50, now)), (std::vector<std::int64_t>{2, 3, 1, 5}));
}

TEST(SearchIndex, BonusOrdersEqualScores) {
  // A launch count of 0 gives no bonus even with a fresh time. Command 4 leads through its score,
  // 1000 against 800 for the prefix matches.
  const SearchIndex index =
      SearchIndex::new_with_usage({cmd(1, "ga"), cmd(2, "gb"), cmd(3, "gc"), cmd(4, "g")},
                                  {{2, {31, now - 40 * 24 * hour}}, {3, {1, now}}, {4, {0, now}}});
  // 3: 6 + 48; 2: 30 + 4; 1: none. The exact alias of 4 wins whatever the bonus.
  EXPECT_EQ(ids(index.search_at("g", 50, now)), (std::vector<std::int64_t>{4, 3, 2, 1}));
}

TEST(SearchIndex, DisabledNeverSearchedButListed) {
  Command off = cmd(1, "code");
  off.enabled = false;
  const SearchIndex index = SearchIndex::new_with_usage({off, cmd(2, "zz")}, {});
  EXPECT_TRUE(index.search_at("code", 50, now).empty());
  // A disabled command remains in the index; search skips it, while the filter returns it
  // unchanged.
  ASSERT_EQ(index.filter_commands("code").size(), 1u);
  EXPECT_EQ(index.filter_commands("code")[0], off);
}

TEST(SearchIndex, FilterFindsTargetsAndSortsByAliasThenId) {
  Command by_target = cmd(1, "zz");
  by_target.target = "/Applications/Safari.app";
  const SearchIndex index =
      SearchIndex::new_with_usage({by_target, cmd(3, "Beta"), cmd(2, "beta"), cmd(4, "alpha")}, {});
  // The same text finds nothing in search and one command in the filter, because only the filter
  // looks at the target.
  EXPECT_TRUE(index.search_at("safari", 50, now).empty());
  const auto found = index.filter_commands("SAFARI");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, 1);
  std::vector<std::int64_t> all;
  for (const Command& c : index.filter_commands(" ")) all.push_back(c.id);
  // A blank filter lists everything. "Beta" and "beta" tie after normalisation, so id 2 precedes 3
  // although it was added later.
  EXPECT_EQ(all, (std::vector<std::int64_t>{4, 2, 3, 1}));
}

TEST(SearchIndex, FilterIdsAreTheFilteredCommandsAscending) {
  Command by_target = cmd(7, "zz");
  by_target.target = "/Applications/Safari.app";
  Command off = cmd(5, "safe");
  off.enabled = false;
  const SearchIndex index =
      SearchIndex::new_with_usage({by_target, cmd(3, "Beta"), off, cmd(2, "beta"), cmd(4, "alpha")}, {});
  struct Case {
    std::string query;
    std::vector<std::int64_t> ids;
  };
  // "saf" finds 5 by its alias, although disabled, and 7 by its target. The ids come in ascending
  // order here, unlike filter_commands, which sorts by alias.
  for (const Case& c : std::vector<Case>{{"SAFARI", {7}},
                                         {"saf", {5, 7}},
                                         {"beta", {2, 3}},
                                         {" ", {2, 3, 4, 5, 7}},
                                         {"", {2, 3, 4, 5, 7}},
                                         {"nothing", {}}}) {
    EXPECT_EQ(index.filter_ids(c.query), c.ids) << c.query;
  }
}

TEST(SearchIndex, CategoriesKeepTheLaterDisplayText) {
  Command a = cmd(1, "a");
  a.category = "Work";
  Command b = cmd(2, "b");
  b.category = "WORK";
  Command c = cmd(3, "c");
  c.category = "home";
  const SearchIndex index = SearchIndex::new_with_usage({a, b, c, cmd(4, "d")}, {});
  // Categories are keyed by their normalised text, so "Work" and "WORK" share one entry and the
  // later spelling is shown. The command without a category adds no entry.
  EXPECT_EQ(index.categories(), (std::map<std::string, std::string>{{"home", "home"}, {"work", "WORK"}}));
}

TEST(SearchIndex, CountsCommandsAndUsageUpdates) {
  Command off = cmd(2, "off");
  off.enabled = false;
  SearchIndex index = SearchIndex::new_with_usage({cmd(1, "ga"), off, cmd(3, "gb")}, {});
  // The pair is the total followed by the number of enabled commands.
  EXPECT_EQ(index.command_counts(), (std::pair<std::size_t, std::size_t>{3, 2}));
  EXPECT_EQ(index.commands().size(), 3u);
  EXPECT_EQ(ids(index.search_at("g", 50, now)), (std::vector<std::int64_t>{1, 3}));

  const std::vector<Command> before = index.commands();
  // No command has id 99, so this update must change neither the commands nor the order.
  index.set_usage(99, {5, now});
  EXPECT_EQ(index.commands(), before);
  EXPECT_EQ(ids(index.search_at("g", 50, now)), (std::vector<std::int64_t>{1, 3}));

  // One launch just now is worth 6 + 48 = 54, enough for command 3 to pass command 1, which led
  // only by its alias.
  index.set_usage(3, {1, now});
  EXPECT_EQ(index.entries()[2].usage, (CommandUsage{1, now}));
  EXPECT_EQ(ids(index.search_at("g", 50, now)), (std::vector<std::int64_t>{3, 1}));

  // The copy is made before the move, and both must answer on their own afterwards; the moved-from
  // index isn't used again.
  const SearchIndex copy = index;
  SearchIndex moved = std::move(index);
  EXPECT_EQ(ids(copy.search_at("g", 50, now)), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(ids(moved.search_at("g", 50, now)), (std::vector<std::int64_t>{3, 1}));
}

TEST(SearchIndex, EntriesCarryPreparedTexts) {
  Command c = cmd(1, " \xE7\xBB\x88\xE7\xAB\xAF ", "\xEF\xBC\xB4\xE7\xBB\x88\xE7\xAB\xAF", {"Term"});  // 终端, Ｔ终端
  const SearchIndex index = SearchIndex::new_with_usage({c}, {{1, {2, 5}}});
  const Indexed& e = index.entries().at(0);
  // The primary alias comes first and the extra ones follow. Ranking relies on this, as ties are
  // settled by the first alias.
  ASSERT_EQ(e.aliases.size(), 2u);
  EXPECT_EQ(e.aliases[0].normalized, "\xE7\xBB\x88\xE7\xAB\xAF");
  EXPECT_EQ(e.aliases[0].pinyin_full, "zhongduan");
  EXPECT_EQ(e.aliases[0].pinyin_initials, "zd");
  EXPECT_EQ(e.aliases[1].normalized, "term");
  EXPECT_EQ(e.normalized_title, "t\xE7\xBB\x88\xE7\xAB\xAF");
  EXPECT_EQ(e.title_pinyin_full, "tzhongduan");
  EXPECT_EQ(e.title_pinyin_initials, "tzd");
  // The target was built from the alias with its blanks. Normalising trims the one at the end, but
  // the one after the slash is now inside the text and stays.
  EXPECT_EQ(e.normalized_target, "/target/ \xE7\xBB\x88\xE7\xAB\xAF");
  EXPECT_EQ(e.usage, (CommandUsage{2, 5}));
}

TEST(DerivedTexts, KeepEachTextApartEmptyAndRepeatedOnesIncluded) {
  // Empty texts at the start and in the middle, repeated neighbours and a repeat further on: each
  // must keep its own position even where equal texts could be stored once.
  const std::vector<std::string_view> given = {"", "", "ab", "ab", "ab", "", "\xE7\xBB\x88", "c", "c", "ab"};
  const DerivedTexts texts(given);
  ASSERT_EQ(texts.size(), 10u);
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(texts[i], given[i]) << i;
  // Reading one past the last text gives an empty text, and so does reading from an empty set.
  EXPECT_EQ(texts[10], "");
  const DerivedTexts none;
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none[0], "");
}

struct BonusCase {
  CommandUsage usage;
  std::int64_t at;
  std::int32_t expected;
};

TEST(UsageBonus, CountPartPlusRecencyPart) {
  // The count part fits 6 points per doubling of count + 1, up to 30: 7 launches make 8, three
  // doublings, so 18. The largest count is included because adding 1 to it would overflow. The
  // recency part falls through 48, 40, 28, 16 and 4; an age of exactly one hour, 24 hours or 30
  // days still gets the better value, and one millisecond more gets the next.
  const std::vector<BonusCase> cases = {
      {{0, now}, now, 0},
      {{1, now}, now, 6 + 48},
      {{3, now}, now, 12 + 48},
      {{7, now}, now, 18 + 48},
      {{15, now}, now, 24 + 48},
      {{31, now}, now, 30 + 48},
      {{1000, now}, now, 30 + 48},
      {{std::numeric_limits<std::int64_t>::max(), now}, now, 30 + 48},
      {{2, now}, now, 6 + 48},
      {{1, now - hour}, now, 6 + 48},
      {{1, now - hour - 1}, now, 6 + 40},
      {{1, now - 24 * hour}, now, 6 + 40},
      {{1, now - 24 * hour - 1}, now, 6 + 28},
      {{1, now - 7 * 24 * hour - 1}, now, 6 + 16},
      {{1, now - 30 * 24 * hour}, now, 6 + 16},
      {{1, now - 30 * 24 * hour - 1}, now, 6 + 4},
      {{1, now + hour}, now, 6 + 48},                               // launched in the future
      {{1, 0}, -5, 6 + 48},                                         // clock before the epoch
      {{1, std::numeric_limits<std::int64_t>::min()}, now, 6 + 4},  // no overflow on a huge age
  };
  for (const BonusCase& c : cases) {
    EXPECT_EQ(usage_bonus(c.usage, c.at), c.expected) << c.usage.launch_count << " " << c.usage.last_launch_ms;
  }
}

TEST(SearchRules, TextHelpers) {
  EXPECT_TRUE(compact_eq("a-b.c_d e", "abcde"));
  // Separators are skipped on both sides, so two texts made only of separators compare as equal.
  EXPECT_TRUE(compact_eq("--", " "));
  EXPECT_FALSE(compact_eq("ab", "abc"));
  EXPECT_TRUE(compact_prefix("vs-code", "v.s"));
  // A query with nothing left after skipping is refused as a prefix; otherwise "-" would match
  // every alias.
  EXPECT_FALSE(compact_prefix("vs-code", "--"));
  EXPECT_TRUE(is_subsequence("", "abc"));
  EXPECT_TRUE(is_subsequence("ac", "abc"));
  EXPECT_FALSE(is_subsequence("ca", "abc"));
  // The bytes of é, C3 and A9, do occur in order within C3 A8 C2 A9. The comparison must go by
  // whole characters to reject this.
  EXPECT_FALSE(is_subsequence("\xC3\xA9", "\xC3\xA8\xC2\xA9"));  // é is not found across è and ©
  EXPECT_TRUE(has_separator("a\u3000b"));
  EXPECT_FALSE(has_separator("a/b"));
}

// A holder of the shared list keeps every record alive through the list alone, and an index with other usage
// answers the very same list rather than a copy of it.
TEST(SearchIndex, SharedRecordsIsTheListItselfAndKeepsItsRecords) {
  // Held by pointer so that the test can destroy the index at a chosen moment and see whether the
  // list survives.
  auto index = std::make_unique<SearchIndex>(SearchIndex::new_with_usage({cmd(1, "alpha"), cmd(2, "beta")}, {}));
  SearchIndex with_usage = *index;
  // Usage is kept outside the shared list, so changing it must not make this index build a list of
  // its own.
  with_usage.set_usage(2, {3, 1});
  const auto list = index->shared_records();
  EXPECT_EQ(list.get(), &index->records());
  EXPECT_EQ(with_usage.shared_records(), list);
  index.reset();
  // Replacing this index drops its share as well, leaving the local pointer as the sole owner,
  // which the count of 1 below confirms.
  with_usage = SearchIndex();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1]->command.alias, "beta");
  EXPECT_EQ(list.use_count(), 1);
  // A default index still returns a valid, empty list, so callers can read through the pointer
  // without a null check.
  EXPECT_TRUE(SearchIndex().shared_records()->empty());
}

}  // namespace
}  // namespace quorvel_core
