// The keystroke path (masks, score floors, bounded insertion) must rank exactly like the plain rules applied to
// every entry followed by a full sort.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/search_index.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

constexpr std::int64_t now = 1'700'000'000'000;

// Few distinct pieces so that every tier, tie and separator rule occurs often; full-width, composed and
// decomposed forms exercise normalisation; non-ASCII pieces share mask bits.
const std::vector<std::string> pieces = {
    "a",
    "b",
    "c",
    "g",
    "i",
    "o",
    "A",
    "-",
    ".",
    "_",
    " ",
    "\xEF\xBC\xA1",  // Ａ
    "\xE4\xB8\xAD",
    "\xE6\x96\x87",
    "\xE7\xBB\xBF",
    "\xE5\x99\xA8",  // 中 文 绿 器
    "\xC3\xBC",
    "u",
    "\xC3\x9F",
    "\xC3\xA9",
    "e\xCC\x81",
    "\xE2\x91\xA0",  // ü u ß é é ①
    "zh",
    "ong",
    "s",
    "1",
    "\xCE\xA3",  // Σ
};

class Corpus {
 public:
  explicit Corpus(unsigned seed) : random_(seed) {}

  std::string text(int max_pieces) {
    std::string out;
    const int n = pick(max_pieces + 1);
    for (int i = 0; i < n; ++i) out += pieces[pick(static_cast<int>(pieces.size()))];
    return out;
  }

  Command command(std::int64_t id) {
    Command c = Command::create(text(5), text(6), "/t/" + text(3));
    c.id = id;
    for (int n = pick(4); n > 0; --n) c.extra_aliases.push_back(text(4));
    c.enabled = pick(6) != 0;
    return c;
  }

  std::vector<Command> commands(int count, UsageMap& usage) {
    std::vector<Command> out;
    for (int i = 0; i < count; ++i) {
      const std::int64_t id = pick(8) == 0 ? pick(count + 1) : i + 1;  // some ids repeat
      out.push_back(command(id));
      if (pick(3) == 0) usage[id] = {pick(40), now - static_cast<std::int64_t>(pick(40)) * 86'400'000 / 3};
    }
    return out;
  }

  // A fresh text, or a piece cut from something in the corpus so that high tiers occur.
  std::string query(const SearchIndex& index) {
    if (index.entries().empty() || pick(3) == 0) return text(3);
    const Indexed& e = index.entries()[pick(static_cast<int>(index.entries().size()))];
    const std::vector<std::string_view> sources = {e.aliases.front().normalized, e.aliases.back().pinyin_full,
                                                   e.aliases.front().pinyin_initials, e.normalized_title,
                                                   e.title_pinyin_full};
    const std::string_view s = sources[pick(static_cast<int>(sources.size()))];
    const std::size_t from = pick(2) == 0 ? 0 : pick(static_cast<int>(s.size()) + 1);
    const std::size_t length = pick(static_cast<int>(s.size() - from) + 1);
    return std::string(s.substr(from, length));  // may cut a character in two
  }

  int pick(int bound) { return bound <= 0 ? 0 : static_cast<int>(random_() % static_cast<unsigned>(bound)); }

 private:
  std::mt19937 random_;
};

struct Expected {
  std::int64_t id;
  std::int32_t score;
  const Command* command;
};

std::vector<Expected> plain_search(const SearchIndex& index, std::string_view query, std::size_t limit) {
  const std::string q = normalize(query);
  struct Match {
    RankKey key;
    const Command* command;
  };
  std::vector<Match> all;
  for (const Indexed& e : index.entries()) {
    if (!e.command.enabled) continue;
    if (const auto s = match_entry(e, q)) {
      all.push_back({{*s, usage_bonus(e.usage, now), e.aliases.front().normalized, e.command.id}, &e.command});
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const Match& a, const Match& b) { return ranks_ahead(a.key, b.key); });
  std::vector<Expected> out;
  for (std::size_t i = 0; i < all.size() && i < std::min(limit, SearchIndex::max_hits); ++i) {
    out.push_back({all[i].key.id, all[i].key.score, all[i].command});
  }
  return out;
}

void expect_same_ranking(const SearchIndex& index, const std::string& query, std::size_t limit) {
  const std::vector<SearchHit> hits = index.search_at(query, limit, now);
  const std::vector<Expected> expected = plain_search(index, query, limit);
  ASSERT_EQ(hits.size(), expected.size()) << "query [" << query << "] limit " << limit;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    ASSERT_EQ(hits[i].score, expected[i].score) << "query [" << query << "] rank " << i;
    ASSERT_EQ(hits[i].command, *expected[i].command) << "query [" << query << "] rank " << i;
  }
}

TEST(SearchProperty, TopKEqualsFullSortOfAllMatches) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    Corpus corpus(seed);
    UsageMap usage;
    const SearchIndex index = SearchIndex::new_with_usage(corpus.commands(corpus.pick(400), usage), usage);
    for (int round = 0; round < 40; ++round) {
      const std::size_t limit = corpus.pick(4) == 0 ? 1 + corpus.pick(60) : 1 + corpus.pick(8);
      expect_same_ranking(index, corpus.query(index), limit);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(SearchProperty, PrefilterNeverDropsAMatch) {
  // With room for every match, the keystroke path must return all of them: a mask that refused an entry it
  // should have kept would show up here as a missing hit.
  for (unsigned seed = 500; seed < 800; ++seed) {
    Corpus corpus(seed);
    UsageMap usage;
    const SearchIndex index = SearchIndex::new_with_usage(corpus.commands(1 + corpus.pick(50), usage), usage);
    for (int round = 0; round < 30; ++round) {
      expect_same_ranking(index, corpus.query(index), SearchIndex::max_hits);
      if (HasFatalFailure()) return;
    }
  }
}

// The filter keeps every command, enabled or not, that the search rules match or whose target holds the text.
std::vector<std::int64_t> plain_filter_ids(const SearchIndex& index, std::string_view query) {
  const std::string q = normalize(query);
  std::vector<std::int64_t> ids;
  for (const Indexed& e : index.entries())
    if (q.empty() || match_entry(e, q) || e.normalized_target.find(q) != std::string::npos) ids.push_back(e.command.id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

TEST(SearchProperty, FilterKeepsExactlyWhatThePlainRulesMatch) {
  // Disabled commands, repeated ids, targets and cut characters all occur in these corpora.
  for (unsigned seed = 900; seed < 960; ++seed) {
    Corpus corpus(seed);
    UsageMap usage;
    const SearchIndex index = SearchIndex::new_with_usage(corpus.commands(corpus.pick(300), usage), usage);
    for (int round = 0; round < 30; ++round) {
      const std::string query = corpus.pick(4) == 0 ? "/t/" + corpus.text(2) : corpus.query(index);
      const auto expected = plain_filter_ids(index, query);
      ASSERT_EQ(index.filter_ids(query), expected) << "query [" << query << "] seed " << seed;
      std::vector<std::int64_t> listed;
      for (const Command& command : index.filter_commands(query)) listed.push_back(command.id);
      std::sort(listed.begin(), listed.end());
      listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
      ASSERT_EQ(listed, expected) << "query [" << query << "] seed " << seed;
    }
  }
}

TEST(SearchProperty, TheFilterOfAChangedLibraryKeepsWhatThePlainRulesMatch) {
  // The filter's texts of the index before are carried over: commands dropped, changed and added in between.
  for (unsigned seed = 1000; seed < 1040; ++seed) {
    Corpus corpus(seed);
    UsageMap usage;
    std::vector<Command> commands;
    for (int i = 0; i < 1 + corpus.pick(200); ++i) commands.push_back(corpus.command(2 * i + 1));
    SearchIndex index = SearchIndex::new_with_usage(commands, usage);
    for (int change = 0; change < 4; ++change) {
      index.filter_ids("a");  // the texts exist before the change
      std::vector<Command> changed;
      for (const Command& command : commands) {
        const int what = corpus.pick(6);
        if (what == 0) continue;
        changed.push_back(what == 1 ? corpus.command(command.id) : command);
        if (what == 2) changed.push_back(corpus.command(command.id + 1));
      }
      commands = changed;
      index = SearchIndex::from_records(SearchIndex::records_reusing(commands, index), usage, &index);
      for (int round = 0; round < 10; ++round) {
        const std::string query = corpus.query(index);
        ASSERT_EQ(index.filter_ids(query), plain_filter_ids(index, query)) << "query [" << query << "] seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace quorvel_core
