// The query side of the prepared index: matching a query against the compact fields, the top tiers by binary
// search, and the scan for the rest.
#include <algorithm>
#include <optional>

#include "prepared_index.hpp"
#include "search_query.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

using detail::covers;
using detail::prepare_query;
using detail::PreparedIndex;
using detail::Query;
using detail::subsequence;

constexpr std::int32_t best_pinyin = std::max(score::alias_pinyin, score::title_pinyin);
// The best score of the rules that need no field beginning with the query: contains, pinyin, subsequence.
constexpr std::int32_t best_inside = std::max(score::alias_contains, score::title_contains);

class Matcher {
 public:
  Matcher(const PreparedIndex& index, const Query& q) : index_(index), q_(q) {}

  // The alias rules in their order; the first that holds decides. Rules scoring below `floor` are not tried
  // once every rule still ahead scores below it: such an alias cannot matter to the caller.
  std::int32_t alias_score(const PreparedIndex::Field& f, std::int32_t floor) const {
    const std::string_view n = index_.view(f.normalized);
    const bool all_chars = covers(f.chars, q_.chars);
    if (all_chars) {
      if (n == q_.text) return score::alias_exact;
      if (n.starts_with(q_.text)) return score::alias_prefix;
    }
    if ((f.separated || q_.separated) && covers(f.chars, q_.solid_chars)) {
      const std::string_view c = index_.view(f.compact);
      if (c == q_.compact) return score::alias_compact_equal;
      if (floor > score::alias_compact_prefix) return 0;
      if (!q_.compact.empty() && c.starts_with(q_.compact)) return score::alias_compact_prefix;
    }
    if (floor > score::alias_contains) return 0;
    if (all_chars && n.find(q_.text) != std::string_view::npos) return score::alias_contains;
    if (floor > score::alias_pinyin) return 0;
    if (pinyin_prefix(f)) return score::alias_pinyin;
    if (floor > score::alias_subsequence) return 0;
    if (all_chars && subsequence(q_, n)) return score::alias_subsequence;
    return 0;
  }

  std::int32_t title_score(const PreparedIndex::Field& f, std::int32_t floor) const {
    if (floor > score::title_prefix) return 0;
    const std::string_view t = index_.view(f.normalized);
    const bool all_chars = covers(f.chars, q_.chars);
    if (all_chars && t.starts_with(q_.text)) return score::title_prefix;
    if (floor > score::title_compact_prefix) return 0;
    if ((f.separated || q_.separated) && !q_.compact.empty() && covers(f.chars, q_.solid_chars) &&
        index_.view(f.compact).starts_with(q_.compact)) {
      return score::title_compact_prefix;
    }
    if (floor > score::title_contains) return 0;
    if (all_chars && t.find(q_.text) != std::string_view::npos) return score::title_contains;
    if (floor > score::title_pinyin) return 0;
    if (pinyin_prefix(f)) return score::title_pinyin;
    if (floor > score::title_subsequence) return 0;
    if (all_chars && subsequence(q_, t)) return score::title_subsequence;
    return 0;
  }

  // The entry's score when it is at least `floor`, else 0.
  std::int32_t entry_score(const PreparedIndex::Entry& e, std::int32_t floor) const {
    if (!covers(e.chars, q_.solid_chars)) return 0;
    std::int32_t best = 0;
    const PreparedIndex::Field* field = &index_.fields[e.first_field];
    for (std::uint32_t i = 0; i < e.alias_count && best < score::alias_exact; ++i, ++field) {
      best = std::max(best, alias_score(*field, std::max(floor, best + 1)));
    }
    if (best < score::title_prefix) {
      best = std::max(best, title_score(index_.fields[e.first_field + e.alias_count], std::max(floor, best + 1)));
    }
    return best >= floor ? best : 0;
  }

 private:
  bool pinyin_prefix(const PreparedIndex::Field& f) const {
    // When both forms equal the normalised text, the prefix rule before this one already answered.
    return f.pinyin_differs && covers(f.pinyin_chars, q_.chars) &&
           (index_.view(f.pinyin_full).starts_with(q_.text) || index_.view(f.pinyin_initials).starts_with(q_.text));
  }

  const PreparedIndex& index_;
  const Query& q_;
};

// The best `limit` matches offered, in ranking order.
// Ties of score and bonus go by the primary alias's rank, which stands for its text and id.
class Ranking {
 public:
  Ranking(const PreparedIndex& index, std::size_t limit) : rank_(index.tiers().primary_rank), limit_(limit) {
    kept_.reserve(limit + 1);
  }

  bool full() const { return kept_.size() == limit_; }
  std::int32_t last_score() const { return kept_.back().score; }
  std::uint32_t last_rank() const { return rank_[kept_.back().entry]; }

  void offer(const RankedMatch& match) {
    if (full() && !ahead(match, kept_.back())) return;
    const auto at = std::upper_bound(kept_.begin(), kept_.end(), match,
                                     [&](const RankedMatch& a, const RankedMatch& b) { return ahead(a, b); });
    kept_.insert(at, match);
    if (kept_.size() > limit_) kept_.pop_back();
  }

  std::vector<RankedMatch> take() { return std::move(kept_); }

 private:
  bool ahead(const RankedMatch& a, const RankedMatch& b) const {
    if (a.score != b.score) return a.score > b.score;
    if (a.bonus != b.bonus) return a.bonus > b.bonus;
    return rank_[a.entry] < rank_[b.entry];
  }

  const std::vector<std::uint32_t>& rank_;
  std::size_t limit_;
  std::vector<RankedMatch> kept_;
};

using Places = std::vector<std::uint32_t>::const_iterator;

// The places in `sorted` (fields ordered by `text`) from the first text not below `wanted` on, while `holds`.
template <typename Holds>
std::pair<Places, Places> range_of(const PreparedIndex& index, const std::vector<std::uint32_t>& sorted,
                                   PreparedIndex::Text PreparedIndex::Field::*text, std::string_view wanted,
                                   Holds holds) {
  const auto text_at = [&](std::uint32_t f) { return index.view(index.fields[f].*text); };
  const Places first =
      std::partition_point(sorted.begin(), sorted.end(), [&](std::uint32_t f) { return text_at(f) < wanted; });
  // Texts that begin with (or equal) `wanted` are the first of those not below it.
  const Places last = std::partition_point(first, sorted.end(), [&](std::uint32_t f) { return holds(text_at(f)); });
  return {first, last};
}

// The enabled entries owning the fields of `sorted` whose text equals `wanted`.
void owners_equal(const PreparedIndex& index, const std::vector<std::uint32_t>& sorted,
                  PreparedIndex::Text PreparedIndex::Field::*text, std::string_view wanted,
                  std::vector<std::uint32_t>& out) {
  const auto [first, last] = range_of(index, sorted, text, wanted, [&](std::string_view t) { return t == wanted; });
  for (Places it = first; it != last; ++it) {
    const std::uint32_t e = index.tiers().owner[*it];
    if (index.entries[e].enabled) out.push_back(e);
  }
}

// The `count` smallest distinct values of `values` that `skip` refuses not, ascending; fewer when there are no
// more. Reorders `values`. Only the smallest values are sorted, so a long list costs one selection.
template <typename Skip>
std::vector<std::uint32_t> smallest_distinct(std::vector<std::uint32_t>& values, std::size_t count, Skip skip) {
  for (std::size_t taken = count * 2;; taken *= 2) {
    const bool all = taken >= values.size();
    if (!all) std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(taken), values.end());
    std::vector<std::uint32_t> head(values.begin(),
                                    all ? values.end() : values.begin() + static_cast<std::ptrdiff_t>(taken));
    std::sort(head.begin(), head.end());
    head.erase(std::unique(head.begin(), head.end()), head.end());
    std::erase_if(head, skip);
    // Every value left out is at least the largest one taken, so the first `count` taken are the smallest.
    if (all || head.size() >= count) {
      if (head.size() > count) head.resize(count);
      return head;
    }
  }
}

// Entries with an exact, separator-insensitive equal or prefix alias score at least 800, every other entry
// below 800 (a title scores at most 700). When there are `limit` such entries, the answer is among them and
// nothing else needs to be looked at; otherwise nothing is answered here.
// An entry with a prefix alias but no exact or separator-insensitive equal one scores exactly 800, so among
// those never launched (bonus 0) the order is the primary rank alone: only the `limit` of smallest rank are
// ranked, and the rest of them is never scored.
std::optional<std::vector<RankedMatch>> top_tiers(const PreparedIndex& index, const Query& query,
                                                  const Matcher& matcher, std::size_t limit, std::int64_t now_ms,
                                                  const std::vector<CommandUsage>& usage) {
  const PreparedIndex::Tiers& tiers = index.tiers();
  const auto [first, last] = range_of(index, tiers.by_alias, &PreparedIndex::Field::normalized, query.text,
                                      [&](std::string_view t) { return t.starts_with(query.text); });
  // Exact aliases begin the prefix range.
  std::vector<std::uint32_t> scored;
  for (Places it = first; it != last && index.view(index.fields[*it].normalized) == query.text; ++it) {
    const std::uint32_t e = tiers.owner[*it];
    if (index.entries[e].enabled) scored.push_back(e);
  }
  owners_equal(index, tiers.by_compact, &PreparedIndex::Field::compact, query.compact, scored);
  // A query with separators also equals, once compacted, aliases without any.
  if (query.separated) owners_equal(index, tiers.by_alias, &PreparedIndex::Field::normalized, query.compact, scored);
  if (scored.size() + static_cast<std::size_t>(last - first) < limit) return std::nullopt;
  std::vector<std::uint32_t> plain_ranks;
  plain_ranks.reserve(static_cast<std::size_t>(last - first));
  const auto from = static_cast<std::size_t>(first - tiers.by_alias.begin());
  const auto to = static_cast<std::size_t>(last - tiers.by_alias.begin());
  for (std::size_t i = from; i < to; ++i) {
    const std::uint32_t rank = tiers.alias_rank[i];
    if (rank == PreparedIndex::Tiers::disabled_rank) continue;
    const std::uint32_t e = tiers.owner[tiers.by_alias[i]];
    if (usage[e].launch_count > 0) {
      scored.push_back(e);
    } else {
      plain_ranks.push_back(rank);
    }
  }
  std::sort(scored.begin(), scored.end());
  scored.erase(std::unique(scored.begin(), scored.end()), scored.end());
  const auto entry_at_rank = [&](std::uint32_t rank) { return tiers.owner[tiers.by_primary[rank]]; };
  const std::vector<std::uint32_t> plain = smallest_distinct(plain_ranks, limit, [&](std::uint32_t rank) {
    return std::binary_search(scored.begin(), scored.end(), entry_at_rank(rank));
  });
  if (scored.size() + plain.size() < limit) return std::nullopt;
  Ranking ranking(index, limit);
  for (const std::uint32_t e : scored) {
    ranking.offer(RankedMatch{e, matcher.entry_score(index.entries[e], 1), usage_bonus(usage[e], now_ms)});
  }
  for (const std::uint32_t rank : plain) ranking.offer(RankedMatch{entry_at_rank(rank), score::alias_prefix, 0});
  return ranking.take();
}

// A field of `e` whose compact text may begin with the query's, by the leading bytes alone.
bool any_compact_prefix(const PreparedIndex::Tiers& t, const Query& query, const PreparedIndex::Entry& e) {
  for (std::uint32_t f = e.first_field; f <= e.first_field + e.alias_count; ++f) {
    if (((t.compact_heads[f] ^ query.compact_head) & query.compact_head_bits) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<RankedMatch> PreparedIndex::top(std::string_view q, std::size_t limit, std::int64_t now_ms,
                                            const std::vector<CommandUsage>& usage) const {
  const Query query = prepare_query(q);
  const Matcher matcher(*this, query);
  if (!q.empty()) {
    if (auto found = top_tiers(*this, query, matcher, limit, now_ms, usage)) return std::move(*found);
  }
  // The rest by a scan: mask tests refuse most entries before the entry is read.
  const Tiers& t = tiers();
  Ranking ranking(*this, limit);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Every rule above the pinyin ones needs the query's characters in a normalised text, the pinyin rules in
    // a pinyin form.
    const std::int32_t bound = covers(t.scan_chars[i], query.solid_chars)    ? score::alias_exact
                               : covers(t.scan_pinyin_chars[i], query.chars) ? best_pinyin
                                                                             : 0;
    if (bound == 0 || (ranking.full() && bound < ranking.last_score())) continue;
    const Entry& e = entries[i];
    if (!e.enabled) continue;
    // Once the list is full, a match scoring below its last element can never enter it, nor a match of the
    // same score that has no launches and ranks behind it.
    std::int32_t floor = 1;
    if (ranking.full()) {
      const bool behind = usage[i].launch_count <= 0 && t.primary_rank[i] > ranking.last_rank();
      floor = ranking.last_score() + (behind ? 1 : 0);
    }
    if (bound < floor) continue;
    // Every rule above the contains ones is a prefix or an equality, which needs the compact text of a field to
    // begin with the query's.
    if (floor > best_inside && !any_compact_prefix(t, query, e)) continue;
    const std::int32_t s = q.empty() ? score::empty_query : matcher.entry_score(e, floor);
    if (s < floor) continue;
    ranking.offer(RankedMatch{i, s, usage_bonus(usage[i], now_ms)});
  }
  return ranking.take();
}

}  // namespace quorvel_core
