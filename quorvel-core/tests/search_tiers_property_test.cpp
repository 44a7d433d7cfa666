// The sorted top tiers, the scan behind them and indexes patched from earlier ones must all rank exactly like
// the plain rules applied to every entry followed by a full sort.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "prepared_index.hpp"
#include "quorvel_core/normalize.hpp"
#include "quorvel_core/search_index.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

// Fixed instant that every search and every usage time is measured from, so the plain ranking and
// the index compute usage bonuses for the same moment.
constexpr std::int64_t now = 1'700'000'000'000;

// Few fragments, so that many aliases share prefixes and fill the top tiers; separators, full-width letters and
// Han characters (with pinyin) make the compact and pinyin rules matter.
const std::vector<std::string> fragments = {"a",
                                            "b",
                                            "c",
                                            "ab",
                                            "-",
                                            ".",
                                            " ",
                                            "_",
                                            "\xEF\xBC\xA1",  // Ａ
                                            "\xE4\xB8\xAD",
                                            "\xE6\x96\x87",
                                            "zh",
                                            "ong",
                                            "1"};  // 中 文

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  // Gives 0 to bound - 1. A bound of 0 or less gives 0 without drawing from the engine, so the
  // modulo never divides by zero.
  int pick(int bound) { return bound <= 0 ? 0 : static_cast<int>(engine_() % static_cast<unsigned>(bound)); }

  std::string text(int max_fragments) {
    std::string out;
    // Joins 1 to max_fragments fragments, so the raw text is never empty, though it may be nothing
    // but separators.
    for (int n = 1 + pick(max_fragments); n > 0; --n) out += fragments[pick(static_cast<int>(fragments.size()))];
    return out;
  }

  Command command(std::int64_t id) {
    Command c = Command::create(text(4), text(4), "/t/" + text(2));
    c.id = id;
    for (int n = pick(3); n > 0; --n) c.extra_aliases.push_back(text(3));
    // About one command in eight is disabled, so that the results also show whether disabled
    // commands are left out.
    c.enabled = pick(8) != 0;
    return c;
  }

  // A fresh text, a cut of an alias (so that prefixes and exact aliases occur), or one with separators added.
  std::string query(const SearchIndex& index) {
    // The empty check comes first because pick(0) answers 0, and records[0] of an empty list would
    // be out of range.
    const auto& records = index.records();
    if (records.empty() || pick(4) == 0) return text(2);
    const CommandRecord& r = *records[pick(static_cast<int>(records.size()))];
    std::string s(r.aliases()[pick(static_cast<int>(r.aliases().size()))].normalized);
    // Keeps 1 to size bytes: "abc" gives "a", "ab" or the whole alias. The cut counts bytes, so it
    // can split a Han character; both rankings receive the same bytes, so they must still agree.
    s = s.substr(0, 1 + pick(static_cast<int>(s.size())));
    // The + 1 lets the separator land after the last byte as well as before the first.
    if (pick(4) == 0) s.insert(static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1)), "-");
    return s;
  }

 private:
  std::mt19937 engine_;
};

// The reference ranking: it normalises the query, tests every enabled entry with match_entry,
// sorts all matches by ranks_ahead and only then cuts the list. It uses none of the sorted tiers,
// so an error in them cannot hide in both results.
std::vector<std::pair<std::int64_t, std::int32_t>> plain_search(const SearchIndex& index, std::string_view query,
                                                                std::size_t limit) {
  const std::string q = normalize(query);
  std::vector<RankKey> all;
  for (const Indexed& e : index.entries()) {
    if (!e.command.enabled) continue;
    if (const auto s = match_entry(e, q))
      all.push_back({*s, usage_bonus(e.usage, now), e.aliases.front().normalized, e.command.id});
  }
  // Entries that ranks_ahead puts neither way keep their index order, so the expected list is the
  // same on each run.
  std::stable_sort(all.begin(), all.end(), ranks_ahead);
  std::vector<std::pair<std::int64_t, std::int32_t>> out;
  // The limit is capped at SearchIndex::max_hits here too, or a larger limit would expect more
  // hits than that cap.
  for (std::size_t i = 0; i < all.size() && i < std::min(limit, SearchIndex::max_hits); ++i) {
    out.emplace_back(all[i].id, all[i].score);
  }
  return out;
}

// Reduces the index's own hits to (id, score) pairs in rank order, so one comparison with
// plain_search covers order, scores and length.
std::vector<std::pair<std::int64_t, std::int32_t>> ranked(const SearchIndex& index, std::string_view query,
                                                          std::size_t limit) {
  std::vector<std::pair<std::int64_t, std::int32_t>> out;
  for (const SearchHit& hit : index.search_at(query, limit, now)) out.emplace_back(hit.command.id, hit.score);
  return out;
}

// About one command in `one_in` gets a usage entry (some of them with no launch); 0 gives none.
UsageMap some_usage(Random& random, std::int64_t max_id, int one_in = 4) {
  UsageMap usage;
  // With one_in at 0 the loop ends before its first draw; with 1, pick(1) is 0 each time and every
  // id gets an entry.
  for (std::int64_t id = 1; one_in > 0 && id <= max_id; ++id) {
    // Times lie 0 to 39 steps of eight hours before now, so at most 13 days. The LL suffix makes
    // the product 64-bit: 39 * 86'400'000 would not fit a 32-bit int.
    if (random.pick(one_in) == 0) usage[id] = {random.pick(20), now - random.pick(40) * 86'400'000LL / 3};
  }
  return usage;
}

TEST(SearchTiers, RankLikeAPlainSortOfAllMatches) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Random random(seed);
    std::vector<Command> commands;
    const int count = 1 + random.pick(600);
    // Ids run from 1 to count, the same range some_usage walks, so each usage entry belongs to a
    // command.
    for (int i = 0; i < count; ++i) commands.push_back(random.command(i + 1));
    const UsageMap usage = some_usage(random, count);
    const SearchIndex index = SearchIndex::new_with_usage(commands, usage);
    for (int round = 0; round < 60; ++round) {
      const std::string query = random.query(index);
      // One round in three draws a limit of 1 to 60, the others 1 to 10, so both short and long
      // result lists are compared.
      const std::size_t limit = 1 + static_cast<std::size_t>(random.pick(random.pick(3) == 0 ? 60 : 10));
      ASSERT_EQ(ranked(index, query, limit), plain_search(index, query, limit)) << "[" << query << "] " << limit;
    }
  }
}

// Many aliases of one command share the query's prefix, so the best prefix matches repeat their owners; with no
// launches, every launch or a few, the order among plain prefix matches is the primary alias's alone.
TEST(SearchTiers, PrefixMatchesOfManyAliasesRankLikeAPlainSort) {
  for (const int one_in : {0, 1, 4}) {
    for (unsigned seed = 200; seed < 230; ++seed) {
      Random random(seed);
      // A single fragment, which may itself be a separator or a Han character.
      const std::string shared = random.text(1);
      std::vector<Command> commands;
      for (int i = 0, count = 1 + random.pick(300); i < count; ++i) {
        Command c = random.command(i + 1);
        // Only half of the primary aliases get the shared prefix but all extra aliases do, so some
        // commands match through extras while their primary alias, which decides the order, starts
        // differently.
        if (random.pick(2) == 0) c.alias = shared + c.alias;
        for (std::string& extra : c.extra_aliases) extra = shared + extra;
        commands.push_back(std::move(c));
      }
      // Usage is drawn for ids up to 300 even when fewer commands exist, so some entries may name
      // no command.
      const SearchIndex index = SearchIndex::new_with_usage(commands, some_usage(random, 300, one_in));
      for (int round = 0; round < 30; ++round) {
        const std::string query = random.pick(2) == 0 ? shared : random.query(index);
        const std::size_t limit = 1 + static_cast<std::size_t>(random.pick(random.pick(2) == 0 ? 60 : 6));
        ASSERT_EQ(ranked(index, query, limit), plain_search(index, query, limit))
            << "[" << query << "] " << limit << " one in " << one_in;
      }
    }
  }
}

// The sorted arrays in plain byte order of their texts, with texts that share their first eight bytes or are
// shorter, built whole and patched.
TEST(SearchTiers, SortedArraysFollowTheTextOrder) {
  using detail::PreparedIndex;
  // Returns nothing because gtest's ASSERT macros need a void function; a failure leaves this
  // lambda only.
  const auto expect_sorted = [](const PreparedIndex& index) {
    const PreparedIndex::Tiers& t = index.tiers();
    // The member pointer selects which text of a field to read. Comparing std::string copies
    // orders bytes as unsigned values, so Han bytes sort after ASCII.
    const auto text = [&](std::uint32_t f, PreparedIndex::Text PreparedIndex::Field::*member) {
      return std::string(index.view(index.fields[f].*member));
    };
    const auto id = [&](std::uint32_t f) { return index.entries[t.owner[f]].id; };
    // Equal texts must follow in field-number order. As the comparison is strict, a field listed
    // twice fails as well; arrays of fewer than two elements pass.
    for (std::size_t i = 1; i < t.by_alias.size(); ++i) {
      const std::uint32_t a = t.by_alias[i - 1], b = t.by_alias[i];
      ASSERT_TRUE(std::pair(text(a, &PreparedIndex::Field::normalized), a) <
                  std::pair(text(b, &PreparedIndex::Field::normalized), b));
    }
    for (std::size_t i = 1; i < t.by_compact.size(); ++i) {
      const std::uint32_t a = t.by_compact[i - 1], b = t.by_compact[i];
      ASSERT_TRUE(std::pair(text(a, &PreparedIndex::Field::compact), a) <
                  std::pair(text(b, &PreparedIndex::Field::compact), b));
    }
    // One primary field for each entry, disabled ones included.
    ASSERT_EQ(t.by_primary.size(), index.entries.size());
    // Here the command id breaks ties before the field number: with the primary text "ab" on ids 3
    // and 7, id 3 comes first.
    for (std::size_t i = 1; i < t.by_primary.size(); ++i) {
      const std::uint32_t a = t.by_primary[i - 1], b = t.by_primary[i];
      ASSERT_TRUE(std::tuple(text(a, &PreparedIndex::Field::normalized), id(a), a) <
                  std::tuple(text(b, &PreparedIndex::Field::normalized), id(b), b));
    }
  };
  for (unsigned seed = 300; seed < 320; ++seed) {
    Random random(seed);
    const auto command = [&](std::int64_t id) {
      Command c = random.command(id);
      // Seven fixed bytes leave the eighth to the random alias, while the nine bytes of the extra
      // alias below fill the first eight, so later bytes must decide.
      if (random.pick(2) == 0) c.alias = "abcdefg" + c.alias;
      if (random.pick(3) == 0) c.extra_aliases.push_back("abcdefgh-" + random.text(2));
      return c;
    };
    std::vector<RecordPtr> records;
    std::int64_t next_id = 1;
    for (int i = 1 + random.pick(300); i > 0; --i) records.push_back(make_record(command(next_id++)));
    auto current = std::make_unique<PreparedIndex>();
    current->build(records);
    expect_sorted(*current);
    for (int version = 0; version < 10; ++version) {
      // Records that are not edited keep the same RecordPtr in both lists; an edit puts a new
      // record in its slot.
      std::vector<RecordPtr> next = records;
      for (int edits = 1 + random.pick(6); edits > 0; --edits) {
        // The list starts with at least one record and never shrinks, so the position is valid.
        const auto at = static_cast<std::size_t>(random.pick(static_cast<int>(next.size())));
        if (random.pick(2) == 0) {
          next[at] = make_record(command(next[at]->command.id));
        } else {
          next.push_back(make_record(command(next_id++)));
        }
      }
      auto patched = std::make_unique<PreparedIndex>();
      // patch may decline by returning false; the index is then built whole and must meet the same
      // order.
      if (!patched->patch(*current, records, next)) patched->build(next);
      expect_sorted(*patched);
      // The index and the records it was made from move on together, because the next patch is
      // given both as its starting point.
      current = std::move(patched);
      records = std::move(next);
    }
  }
}

TEST(SearchTiers, IndexesPatchedFromEarlierOnesRankLikeFreshOnes) {
  for (unsigned seed = 100; seed < 130; ++seed) {
    Random random(seed);
    std::vector<Command> commands;
    std::int64_t next_id = 1;
    for (int i = 1 + random.pick(200); i > 0; --i) commands.push_back(random.command(next_id++));
    UsageMap usage = some_usage(random, next_id);
    SearchIndex current = SearchIndex::new_with_usage(commands, usage);
    for (int version = 0; version < 25; ++version) {
      // Searching first makes the next version carry the sorted tiers over instead of sorting again.
      if (random.pick(2) == 0) (void)current.search_at(random.query(current), 5, now);
      std::vector<RecordPtr> records = current.records();
      for (int edits = 1 + random.pick(4); edits > 0; --edits) {
        // Replace, remove or append. An empty list always takes the append branch, and a replaced
        // record keeps its id and so its usage.
        const int what = random.pick(3);
        if (what == 0 && !records.empty()) {
          const auto at = static_cast<std::size_t>(random.pick(static_cast<int>(records.size())));
          records[at] = make_record(random.command(records[at]->command.id));
        } else if (what == 1 && !records.empty()) {
          records.erase(records.begin() + random.pick(static_cast<int>(records.size())));
        } else {
          // next_id only grows, so a removed id is never used again and cannot hand its usage to
          // another command.
          records.push_back(make_record(random.command(next_id++)));
        }
      }
      if (random.pick(3) == 0) usage = some_usage(random, next_id);
      SearchIndex patched = SearchIndex::from_records(records, usage, &current);
      const SearchIndex fresh = SearchIndex::from_records(records, usage);
      for (int round = 0; round < 15; ++round) {
        const std::string query = random.query(fresh);
        const std::size_t limit = 1 + static_cast<std::size_t>(random.pick(20));
        // The first check compares patching with a fresh build, the second compares with the plain
        // rules, which also catches a mistake both indexes share.
        ASSERT_EQ(ranked(patched, query, limit), ranked(fresh, query, limit)) << "[" << query << "] " << limit;
        ASSERT_EQ(ranked(patched, query, limit), plain_search(fresh, query, limit)) << "[" << query << "] " << limit;
      }
      // Each version is patched from the previous patched one, so an error in carried-over data
      // can build up over 25 versions.
      current = std::move(patched);
    }
  }
}

}  // namespace
}  // namespace quorvel_core
