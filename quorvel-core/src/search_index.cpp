#include "quorvel_core/search_index.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>

#include "quorvel_core/normalize.hpp"
#include "pinyin.hpp"
#include "prepared_index.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

constexpr std::int32_t max_count_part = 30;
constexpr std::int32_t count_part_step = 6;

struct RecencyTier {
  std::uint64_t max_age_ms;
  std::int32_t bonus;
};
// Within the hour, the day, the week, the month; anything older still counts a little.
constexpr RecencyTier recency_tiers[] = {
    {3'600'000, 48},
    {86'400'000, 40},
    {604'800'000, 28},
    {2'592'000'000, 16},
};
constexpr std::int32_t old_launch_bonus = 4;

std::int64_t wall_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Indexed make_entry(Command command, const UsageMap& usage) {
  Indexed entry;
  for (std::string_view alias : command.aliases()) {
    PinyinForms pinyin = pinyin_forms(alias);
    entry.aliases.push_back({normalize(alias), std::move(pinyin.full), std::move(pinyin.initials)});
  }
  entry.normalized_title = normalize(command.title);
  entry.normalized_target = normalize(command.target);
  PinyinForms title_pinyin = pinyin_forms(entry.normalized_title);
  entry.title_pinyin_full = std::move(title_pinyin.full);
  entry.title_pinyin_initials = std::move(title_pinyin.initials);
  if (const auto it = usage.find(command.id); it != usage.end()) entry.usage = it->second;
  entry.command = std::move(command);
  return entry;
}

}  // namespace

std::int32_t usage_bonus(const CommandUsage& usage, std::int64_t now_ms) {
  if (usage.launch_count <= 0) return 0;
  const auto count = static_cast<std::uint64_t>(usage.launch_count);
  const std::uint64_t launches_plus_one = count == std::numeric_limits<std::uint64_t>::max() ? count : count + 1;
  const auto log2 = static_cast<std::int32_t>(std::bit_width(launches_plus_one) - 1);
  const std::int32_t count_part = std::min(max_count_part, count_part_step * log2);

  std::uint64_t age = 0;
  if (now_ms >= 0 && usage.last_launch_ms < now_ms) {
    age = static_cast<std::uint64_t>(now_ms) - static_cast<std::uint64_t>(usage.last_launch_ms);
  }
  std::int32_t recency = old_launch_bonus;
  for (const RecencyTier& tier : recency_tiers) {
    if (age <= tier.max_age_ms) {
      recency = tier.bonus;
      break;
    }
  }
  return count_part + recency;
}

SearchIndex::SearchIndex() : prepared_(std::make_unique<detail::PreparedIndex>()) {}
SearchIndex::~SearchIndex() = default;
SearchIndex::SearchIndex(const SearchIndex& other)
    : entries_(other.entries_),
      prepared_(std::make_unique<detail::PreparedIndex>(other.prepared_ ? *other.prepared_ : detail::PreparedIndex())) {}
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(const SearchIndex& other) {
  SearchIndex copy(other);
  *this = std::move(copy);
  return *this;
}
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;

SearchIndex SearchIndex::new_with_usage(std::vector<Command> commands, const UsageMap& usage) {
  SearchIndex index;
  index.entries_.reserve(commands.size());
  for (Command& command : commands) index.entries_.push_back(make_entry(std::move(command), usage));
  index.prepared_->build(index.entries_);
  return index;
}

std::vector<SearchHit> SearchIndex::search(std::string_view query, std::size_t limit) const {
  return search_at(query, limit, wall_clock_ms());
}

std::vector<SearchHit> SearchIndex::search_at(std::string_view query, std::size_t limit, std::int64_t now_ms) const {
  std::vector<SearchHit> hits;
  if (limit == 0 || !prepared_) return hits;
  const std::vector<RankedMatch> ranked = prepared_->top(normalize(query), std::min(limit, max_hits), now_ms);
  hits.reserve(ranked.size());
  for (const RankedMatch& match : ranked) hits.push_back({entries_[match.entry].command, match.score});
  return hits;
}

std::vector<Command> SearchIndex::filter_commands(std::string_view query) const {
  const std::string q = normalize(query);
  std::vector<const Indexed*> kept;
  for (const Indexed& entry : entries_) {
    if (q.empty() || match_entry(entry, q) || entry.normalized_target.find(q) != std::string::npos) {
      kept.push_back(&entry);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Indexed* a, const Indexed* b) {
    const std::string& alias_a = a->aliases.front().normalized;
    const std::string& alias_b = b->aliases.front().normalized;
    if (alias_a != alias_b) return alias_a < alias_b;
    return a->command.id < b->command.id;
  });
  std::vector<Command> out;
  out.reserve(kept.size());
  for (const Indexed* entry : kept) out.push_back(entry->command);
  return out;
}

std::map<std::string, std::string> SearchIndex::categories() const {
  std::map<std::string, std::string> out;
  for (const Indexed& entry : entries_) {
    if (!entry.command.category.empty()) out[normalize(entry.command.category)] = entry.command.category;
  }
  return out;
}

std::pair<std::size_t, std::size_t> SearchIndex::command_counts() const {
  const auto enabled = static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Indexed& e) { return e.command.enabled; }));
  return {entries_.size(), enabled};
}

std::vector<Command> SearchIndex::commands() const {
  std::vector<Command> out;
  out.reserve(entries_.size());
  for (const Indexed& entry : entries_) out.push_back(entry.command);
  return out;
}

void SearchIndex::set_usage(std::int64_t id, const CommandUsage& usage) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].command.id == id) {
      entries_[i].usage = usage;
      if (prepared_) prepared_->set_usage(i, usage);
      return;
    }
  }
}

}  // namespace quorvel_core
