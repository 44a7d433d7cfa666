#include "prepared_index.hpp"

#include <algorithm>
#include <optional>

#include "search_rules.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

using detail::PreparedIndex;

constexpr unsigned shared_bits = 28;
constexpr unsigned first_shared_bit = 36;

struct Query {
  std::string_view text;
  std::string compact;
  bool separated = false;
  bool ascii = true;
  std::uint64_t chars = 0;          // every character of the query
  std::uint64_t solid_chars = 0;    // its non-separator characters
};

Query prepare_query(std::string_view q) {
  Query query;
  query.text = q;
  utf8::for_each(q, [&](char32_t c, std::size_t pos, std::size_t length) {
    query.chars |= char_bit(c);
    query.ascii = query.ascii && c < 0x80;
    if (is_separator(c)) {
      query.separated = true;
    } else {
      query.solid_chars |= char_bit(c);
      query.compact.append(q.substr(pos, length));
    }
  });
  return query;
}

bool covers(std::uint64_t mask, std::uint64_t needed) { return (mask & needed) == needed; }

bool subsequence(const Query& q, std::string_view text) {
  if (!q.ascii) return is_subsequence(q.text, text);
  std::size_t from = 0;
  for (const char c : q.text) {
    from = text.find(c, from);
    if (from == std::string_view::npos) return false;
    ++from;
  }
  return true;
}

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

}  // namespace

std::uint64_t char_bit(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::uint64_t{1} << (c - 'a');
  if (c >= '0' && c <= '9') return std::uint64_t{1} << (26 + (c - '0'));
  const std::uint32_t mixed = static_cast<std::uint32_t>(c) * 2654435761u;
  return std::uint64_t{1} << (first_shared_bit + (mixed >> 16) % shared_bits);
}

std::uint64_t char_mask(std::string_view text) {
  std::uint64_t mask = 0;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { mask |= char_bit(c); });
  return mask;
}

PreparedIndex::Text PreparedIndex::store(std::string_view text) {
  const Text t{static_cast<std::uint32_t>(base_bytes_ + own_arena_.size()), static_cast<std::uint32_t>(text.size())};
  own_arena_.append(text);
  return t;
}

PreparedIndex::Text PreparedIndex::store_compact(std::string_view normalized) {
  const auto start = own_arena_.size();
  utf8::for_each(normalized, [&](char32_t c, std::size_t pos, std::size_t length) {
    if (!is_separator(c)) own_arena_.append(normalized.substr(pos, length));
  });
  return Text{static_cast<std::uint32_t>(base_bytes_ + start), static_cast<std::uint32_t>(own_arena_.size() - start)};
}

std::uint64_t PreparedIndex::add_field(std::string_view normalized, std::string_view full, std::string_view initials) {
  Field f;
  f.normalized = store(normalized);
  f.chars = char_mask(normalized);
  f.separated = has_separator(normalized);
  f.compact = f.separated ? store_compact(normalized) : f.normalized;
  f.pinyin_differs = full != normalized || initials != normalized;
  if (f.pinyin_differs) {
    f.pinyin_full = full == normalized ? f.normalized : store(full);
    f.pinyin_initials = initials == full ? f.pinyin_full : store(initials);
    f.pinyin_chars = char_mask(full) | char_mask(initials);
  } else {
    f.pinyin_full = f.pinyin_initials = f.normalized;
    f.pinyin_chars = f.chars;
  }
  fields.own_.push_back(f);
  return f.chars | f.pinyin_chars;
}

void PreparedIndex::add_entry(const CommandRecord& record) {
  Entry e;
  e.first_field = static_cast<std::uint32_t>(fields.size());
  e.alias_count = static_cast<std::uint32_t>(record.aliases.size());
  for (std::size_t i = 0; i < record.aliases.size(); ++i) {
    const AliasIndex& alias = record.aliases[i];
    e.chars |= add_field(alias.normalized, alias.pinyin_full, alias.pinyin_initials);
  }
  e.chars |= add_field(record.normalized_title, record.title_pinyin_full, record.title_pinyin_initials);
  e.enabled = record.command.enabled;
  e.id = record.command.id;
  entries.push_back(e);
}

namespace {

// At most what add_entry stores of one record: texts equal to others are stored once, a compact form is shorter
// than its text.
struct EntrySize {
  std::size_t fields = 0;
  std::size_t bytes = 0;

  void add_field(std::string_view normalized, std::string_view full, std::string_view initials) {
    ++fields;
    bytes += normalized.size() + full.size() + initials.size() + (has_separator(normalized) ? normalized.size() : 0);
  }

  void add(const CommandRecord& record) {
    for (const AliasIndex& alias : record.aliases) add_field(alias.normalized, alias.pinyin_full, alias.pinyin_initials);
    add_field(record.normalized_title, record.title_pinyin_full, record.title_pinyin_initials);
  }
};

}  // namespace

void PreparedIndex::build(const std::vector<RecordPtr>& records) {
  EntrySize size;
  for (const RecordPtr& record : records) size.add(*record);
  own_arena_.reserve(size.bytes);
  fields.own_.reserve(size.fields);
  entries.reserve(records.size());
  for (const RecordPtr& record : records) add_entry(*record);
  share_built();
}

void PreparedIndex::share_built() {
  auto storage = std::make_shared<Storage>();
  storage->arena = std::move(own_arena_);
  storage->fields = std::move(fields.own_);
  own_arena_.clear();
  fields.own_.clear();
  base_ = std::move(storage);
  base_arena_ = base_->arena.data();
  base_bytes_ = base_->arena.size();
  fields.base_ = base_->fields.data();
  fields.base_size_ = base_->fields.size();
}

bool PreparedIndex::patch(const PreparedIndex& previous, const std::vector<RecordPtr>& before,
                          const std::vector<RecordPtr>& records) {
  // Once more than half of the fields are left over from replaced entries, a fresh build is smaller and faster.
  if (previous.unused_fields * 2 > previous.fields.size()) return false;
  // Nor is what was added since the last full build allowed to grow into a second copy of the library.
  if (previous.fields.own_.size() > previous.fields.base_size_ / 16 + 1024) return false;
  // The own part is sized once for what is added.
  EntrySize added;
  std::size_t k = 0;
  for (const RecordPtr& record : records) {
    while (k < before.size() && before[k]->command.id < record->command.id) ++k;
    if (k < before.size() && before[k] == record) {
      ++k;
    } else {
      added.add(*record);
    }
  }
  base_ = previous.base_;
  base_arena_ = previous.base_arena_;
  base_bytes_ = previous.base_bytes_;
  fields.base_ = previous.fields.base_;
  fields.base_size_ = previous.fields.base_size_;
  own_arena_.reserve(previous.own_arena_.size() + added.bytes);
  own_arena_ = previous.own_arena_;
  fields.own_.reserve(previous.fields.own_.size() + added.fields);
  fields.own_ = previous.fields.own_;
  unused_fields = previous.unused_fields;
  entries.reserve(records.size());
  const bool carry = previous.tiers_ready_.load(std::memory_order_acquire);
  std::vector<bool> dropped(carry ? previous.fields.size() : 0);
  const auto drop = [&](std::size_t j) {
    const Entry& e = previous.entries[j];
    unused_fields += e.alias_count + 1;
    if (carry) std::fill_n(dropped.begin() + e.first_field, e.alias_count + 1, true);
  };
  std::size_t j = 0;
  for (const RecordPtr& record : records) {
    const std::int64_t id = record->command.id;
    while (j < before.size() && before[j]->command.id < id) drop(j++);
    if (j < before.size() && before[j] == record) {
      entries.push_back(previous.entries[j++]);
      continue;
    }
    if (j < before.size() && before[j]->command.id == id) drop(j++);
    add_entry(*record);
  }
  while (j < before.size()) drop(j++);
  if (carry) {
    auto carried = std::make_unique<const Tiers>(
        carried_tiers(*previous.tiers_, dropped, static_cast<std::uint32_t>(previous.fields.size())));
    std::call_once(tiers_once_, [&] { tiers_ = std::move(carried); });
    tiers_ready_.store(true, std::memory_order_release);
  }
  return true;
}

namespace {

// The best `limit` matches offered, in ranking order.
// Ties of score and bonus go by the primary alias's rank, which stands for its text and id.
class Ranking {
 public:
  Ranking(const PreparedIndex& index, std::size_t limit) : rank_(index.tiers().primary_rank), limit_(limit) {
    kept_.reserve(limit + 1);
  }

  bool full() const { return kept_.size() == limit_; }
  std::int32_t last_score() const { return kept_.back().score; }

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

// The entries owning the fields of `sorted` (ordered by `text`) whose text begins with `wanted` or, with `whole`,
// equals it.
void owners_of(const PreparedIndex& index, const std::vector<std::uint32_t>& sorted,
               PreparedIndex::Text PreparedIndex::Field::*text, std::string_view wanted, bool whole,
               std::vector<std::uint32_t>& out) {
  const PreparedIndex::Tiers& tiers = index.tiers();
  auto it = std::partition_point(sorted.begin(), sorted.end(),
                                 [&](std::uint32_t f) { return index.view(index.fields[f].*text) < wanted; });
  for (; it != sorted.end(); ++it) {
    const std::string_view t = index.view(index.fields[*it].*text);
    if (whole ? t != wanted : !t.starts_with(wanted)) break;
    out.push_back(tiers.owner[*it]);
  }
}

// Entries with an exact, separator-insensitive equal or prefix alias score at least 800, every other entry
// below 800 (a title scores at most 700). When there are `limit` such entries, the answer is among them and
// nothing else needs to be looked at; otherwise nothing is answered here.
std::optional<std::vector<RankedMatch>> top_tiers(const PreparedIndex& index, const Query& query,
                                                  const Matcher& matcher, std::size_t limit, std::int64_t now_ms,
                                                  const std::vector<CommandUsage>& usage) {
  const PreparedIndex::Tiers& tiers = index.tiers();
  std::vector<std::uint32_t> candidates;
  owners_of(index, tiers.by_alias, &PreparedIndex::Field::normalized, query.text, false, candidates);
  owners_of(index, tiers.by_compact, &PreparedIndex::Field::compact, query.compact, true, candidates);
  // A query with separators also equals, once compacted, aliases without any.
  if (query.separated) owners_of(index, tiers.by_alias, &PreparedIndex::Field::normalized, query.compact, true, candidates);
  if (candidates.size() < limit) return std::nullopt;
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::erase_if(candidates, [&](std::uint32_t e) { return !index.entries[e].enabled; });
  if (candidates.size() < limit) return std::nullopt;
  Ranking ranking(index, limit);
  for (const std::uint32_t e : candidates) {
    ranking.offer(RankedMatch{e, matcher.entry_score(index.entries[e], 1), usage_bonus(usage[e], now_ms)});
  }
  return ranking.take();
}

}  // namespace

std::vector<RankedMatch> PreparedIndex::top(std::string_view q, std::size_t limit, std::int64_t now_ms,
                                            const std::vector<CommandUsage>& usage) const {
  const Query query = prepare_query(q);
  const Matcher matcher(*this, query);
  if (!q.empty()) {
    if (auto found = top_tiers(*this, query, matcher, limit, now_ms, usage)) return std::move(*found);
  }
  // The rest by a scan: a mask test refuses most entries before any text is read.
  Ranking ranking(*this, limit);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.enabled) continue;
    // Once the list is full, a match scoring below its last element can never enter it.
    const std::int32_t floor = ranking.full() ? ranking.last_score() : 1;
    const std::int32_t s = q.empty() ? score::empty_query : matcher.entry_score(e, floor);
    if (s == 0) continue;
    ranking.offer(RankedMatch{i, s, usage_bonus(usage[i], now_ms)});
  }
  return ranking.take();
}

}  // namespace quorvel_core
