/*
 * Builds and serves the searchable command list: an immutable shared vector of records, a vector
 * of usage values parallel to it, and two slots holding lazily prepared search and filter data.
 * Commands become records through make_records or records_reusing, and from_records joins them
 * with their usage and carries prepared data over from a previous index. A search normalises the
 * query, lets the prepared index rank places, and maps those places back to records. Whether ids
 * strictly ascend is settled once at construction and decides between binary search and slower
 * lookups throughout.
 */
#include "quorvel_core/search_index.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "filter_texts.hpp"
#include "prepared_index.hpp"
#include "quorvel_core/normalize.hpp"
#include "search_rules.hpp"

namespace quorvel_core {
namespace {

// Reached at 31 launches, where log2(31 + 1) = 5 and 5 * 6 = 30; further launches add nothing.
constexpr std::int32_t max_count_part = 30;
constexpr std::int32_t count_part_step = 6;

// Limits are inclusive and must stay in ascending order, because usage_bonus takes the first tier
// that fits.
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

// Below this many commands one thread builds the records: starting others saves a few milliseconds, and what
// each allocates lands in a malloc arena of its own, which keeps memory for as long as the records live.
constexpr std::size_t min_records_per_thread = 8192;
constexpr unsigned max_record_threads = 8;

// The result has one element per record at the same place; records without usage keep a default
// value, and usage for unknown ids is ignored. `ascending` must mean strictly ascending: the
// binary search fills only the first record of an id, whereas the full pass fills every one.
std::vector<CommandUsage> usage_of(const std::vector<RecordPtr>& records, const UsageMap& usage, bool ascending) {
  std::vector<CommandUsage> out(records.size());
  if (usage.empty()) return out;
  // Few usage entries in a large index in id order are placed by binary search, without reading every record.
  if (ascending && usage.size() < records.size() / 32) {
    for (const auto& [id, value] : usage) {
      const auto it =
          std::lower_bound(records.begin(), records.end(), id,
                           [](const RecordPtr& record, std::int64_t key) { return record->command.id < key; });
      if (it != records.end() && (*it)->command.id == id) out[static_cast<std::size_t>(it - records.begin())] = value;
    }
    return out;
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (const auto it = usage.find(records[i]->command.id); it != usage.end()) out[i] = it->second;
  }
  return out;
}

}  // namespace

// Output order matches input order, and the commands are moved from.
std::vector<RecordPtr> make_records(std::vector<Command> commands) {
  std::vector<RecordPtr> records(commands.size());
  // Rounds down, so 20,000 commands want 2 parts and anything below 8,192 wants 0, which is raised
  // to 1 below. hardware_concurrency may return 0, hence the lower bound of one thread.
  const std::size_t wanted = commands.size() / min_records_per_thread;
  const auto threads = static_cast<std::size_t>(
      std::min<unsigned>(max_record_threads, std::max(1u, std::thread::hardware_concurrency())));
  const std::size_t parts = std::max<std::size_t>(1, std::min(wanted, threads));
  // Parts interleave: of three parts, part 1 builds places 1, 4, 7 and so on. No two parts touch
  // the same element, so the threads need no lock.
  const auto build_part = [&](std::size_t part) {
    for (std::size_t i = part; i < commands.size(); i += parts) records[i] = make_record(std::move(commands[i]));
  };
  std::vector<std::jthread> helpers;
  // Part 0 stays with the calling thread, so helper k builds part k + 1. If two helpers started
  // out of four parts and the next start fails, helpers.size() + 1 = 3 is the first part left
  // without a thread.
  try {
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(build_part, part);
  } catch (const std::system_error&) {
    // Without more threads the remaining parts are built here.
    for (std::size_t part = helpers.size() + 1; part < parts; ++part) build_part(part);
  }
  build_part(0);
  return records;
}

// Adds a part for the number of launches to a part for how recent the last one was. Six launches,
// the last two hours ago, give floor(log2(7)) = 2, so 12 + 40 = 52. A command never launched must
// score exactly 0, since top_tiers gives such entries that bonus without calling this function.
std::int32_t usage_bonus(const CommandUsage& usage, std::int64_t now_ms) {
  if (usage.launch_count <= 0) return 0;
  const auto count = static_cast<std::uint64_t>(usage.launch_count);
  const std::uint64_t launches_plus_one = count == std::numeric_limits<std::uint64_t>::max() ? count : count + 1;
  const auto log2 = static_cast<std::int32_t>(std::bit_width(launches_plus_one) - 1);
  const std::int32_t count_part = std::min(max_count_part, count_part_step * log2);

  // A last launch in the future, as after the clock was set back, or a negative `now_ms` leaves
  // the age at 0 and so earns the highest recency bonus. The subtraction is unsigned because a
  // negative last launch could overflow a signed difference.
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

SearchIndex::SearchIndex()
    : prepared_(std::make_shared<detail::PreparedSlot>()), filter_(std::make_shared<detail::FilterSlot>()) {}
SearchIndex::~SearchIndex() = default;
// A copy shares the record list and both slots, so data prepared through one serves the other, but
// it has its own usage values.
SearchIndex::SearchIndex(const SearchIndex&) = default;
SearchIndex::SearchIndex(SearchIndex&&) noexcept = default;
SearchIndex& SearchIndex::operator=(const SearchIndex&) = default;
SearchIndex& SearchIndex::operator=(SearchIndex&&) noexcept = default;

SearchIndex SearchIndex::new_with_usage(std::vector<Command> commands, const UsageMap& usage) {
  return from_records(make_records(std::move(commands)), usage);
}

// Tells whether the ids of `records` strictly ascend; `previous` must itself be in that order.
// Records are compared by pointer: when one of three records was replaced, the replacement matches
// nothing in `previous`, so its id and that of the record after it are read and compared again.
bool SearchIndex::ascending_against(const std::vector<RecordPtr>& records, const SearchIndex& previous) {
  // Two records that follow each other in `previous` (in id order) do so here too; ids are read only where a
  // run of such records starts.
  const std::vector<RecordPtr>& before = previous.records();
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::size_t at = none;  // the place in `previous` of the record before this one
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (at != none && at + 1 < before.size() && before[at + 1] == records[i]) {
      ++at;
      continue;
    }
    const std::int64_t id = records[i]->command.id;
    if (i > 0 && records[i - 1]->command.id >= id) return false;
    const auto found = previous.position_of(id);
    at = found && before[*found] == records[i] ? *found : none;
  }
  return true;
}

SearchIndex SearchIndex::from_records(std::vector<RecordPtr> records, const UsageMap& usage,
                                      const SearchIndex* previous) {
  SearchIndex index;
  // Equal neighbours count as out of order, so true also means the ids are unique. This is set
  // first because the carrying over and usage_of below depend on it.
  index.ids_ascending_ =
      previous && previous->ids_ascending_
          ? ascending_against(records, *previous)
          : std::adjacent_find(records.begin(), records.end(), [](const RecordPtr& a, const RecordPtr& b) {
              return a->command.id >= b->command.id;
            }) == records.end();
  // What `previous` prepared is carried over now, at the cost of what changed; an index never searched (the
  // library's own) prepares nothing.
  const detail::PreparedIndex* before = previous && previous->prepared_ ? previous->prepared_->ready() : nullptr;
  if (before && previous->ids_ascending_ && index.ids_ascending_) {
    // When patch refuses, the slot stays empty and the data is prepared on demand instead.
    auto patched = std::make_unique<detail::PreparedIndex>();
    if (patched->patch(*before, previous->records(), records)) index.prepared_->set(std::move(patched));
  }
  if (const detail::FilterTexts* texts = previous && previous->filter_ ? previous->filter_->ready() : nullptr;
      texts && previous->ids_ascending_ && index.ids_ascending_) {
    index.filter_->set(std::make_unique<const detail::FilterTexts>(*texts, previous->records(), records));
  }
  // Has to read `records` before the next line moves them away.
  index.usage_ = usage_of(records, usage, index.ids_ascending_);
  index.records_ = std::make_shared<const std::vector<RecordPtr>>(std::move(records));
  return index;
}

// Keeps the previous record of each command that is unchanged in every compared field and builds
// the others together. Shared pointers are what ascending_against later recognises as unchanged
// runs.
std::vector<RecordPtr> SearchIndex::records_reusing(std::vector<Command> commands, const SearchIndex& previous) {
  std::vector<RecordPtr> out(commands.size());
  std::vector<Command> fresh;
  std::vector<std::size_t> fresh_at;
  // An index out of id order is looked up through a table, built once here.
  std::unordered_map<std::int64_t, std::size_t> unordered;
  if (!previous.ids_ascending_) {
    // Runs backwards so that the first of several records with one id is written last and wins, as
    // in position_of.
    for (std::size_t i = previous.records().size(); i-- > 0;) unordered[previous.records()[i]->command.id] = i;
  }
  const auto position = [&](std::int64_t id) -> std::optional<std::size_t> {
    if (previous.ids_ascending_) return previous.position_of(id);
    const auto it = unordered.find(id);
    if (it == unordered.end()) return std::nullopt;
    return it->second;
  };
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (const auto at = position(commands[i].id); at && previous.records()[*at]->command == commands[i]) {
      out[i] = previous.records()[*at];
    } else {
      fresh.push_back(std::move(commands[i]));
      fresh_at.push_back(i);
    }
  }
  std::vector<RecordPtr> built = make_records(std::move(fresh));
  // fresh_at[i] is the place in the input from which fresh[i] came, so the built records fill
  // exactly the gaps left above.
  for (std::size_t i = 0; i < built.size(); ++i) out[fresh_at[i]] = std::move(built[i]);
  return out;
}

std::vector<SearchHit> SearchIndex::search(std::string_view query, std::size_t limit) const {
  return search_at(query, limit, wall_clock_ms());
}

std::vector<SearchHit> SearchIndex::search_at(std::string_view query, std::size_t limit, std::int64_t now_ms) const {
  std::vector<SearchHit> hits;
  // A limit of zero must stop here: Ranking would count as full while having no last match to
  // compare with. A moved-from index has no slot and finds nothing.
  if (limit == 0 || !prepared_) return hits;
  // Ranking reserves room for limit + 1 matches, so the cap also bounds that allocation.
  const std::vector<RankedMatch> ranked =
      prepared_->get(records()).top(normalize(query), std::min(limit, max_hits), now_ms, usage_);
  hits.reserve(ranked.size());
  for (const RankedMatch& match : ranked) hits.push_back({records()[match.entry]->command, match.score});
  return hits;
}

void SearchIndex::prepare() const {
  // The call to tiers() matters although its result is dropped: it builds the sorted arrays, which
  // the first search would otherwise have to wait for.
  if (prepared_) prepared_->get(records()).tiers();
}

const detail::FilterTexts* SearchIndex::filter_texts() const { return filter_ ? &filter_->get(records()) : nullptr; }

std::vector<Command> SearchIndex::filter_commands(std::string_view query) const {
  std::vector<const CommandRecord*> kept;
  if (const detail::FilterTexts* texts = filter_texts()) {
    for (const std::uint32_t place : texts->keep(normalize(query))) kept.push_back(records()[place].get());
  }
  // Orders pointers by first alias, then id, so commands are copied only once, in their final
  // order. Every record must have at least one alias for front() to be valid.
  std::stable_sort(kept.begin(), kept.end(), [](const CommandRecord* a, const CommandRecord* b) {
    const std::string_view alias_a = a->aliases().front().normalized;
    const std::string_view alias_b = b->aliases().front().normalized;
    if (alias_a != alias_b) return alias_a < alias_b;
    return a->command.id < b->command.id;
  });
  std::vector<Command> out;
  out.reserve(kept.size());
  for (const CommandRecord* record : kept) out.push_back(record->command);
  return out;
}

std::vector<std::int64_t> SearchIndex::filter_ids(std::string_view query) const {
  std::vector<std::int64_t> ids;
  const detail::FilterTexts* texts = filter_texts();
  if (!texts) return ids;
  const std::vector<std::uint32_t> places = texts->keep(normalize(query));
  ids.reserve(places.size());
  for (const std::uint32_t place : places) ids.push_back(texts->id_at(place));
  // An index out of order may hold an id twice. Sorting comes first because unique removes only
  // neighbours: 5, 2, 5 becomes 2, 5, 5 and then 2, 5.
  if (!ids_ascending_) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  }
  return ids;
}

// Maps each normalised category to a spelling for display; where several spellings share a key,
// the last record's wins.
std::map<std::string, std::string> SearchIndex::categories() const {
  std::map<std::string, std::string> out;
  for (const RecordPtr& record : records()) {
    if (!record->command.category.empty()) out[normalize(record->command.category)] = record->command.category;
  }
  return out;
}

std::pair<std::size_t, std::size_t> SearchIndex::command_counts() const {
  const auto enabled = static_cast<std::size_t>(
      std::count_if(records().begin(), records().end(), [](const RecordPtr& r) { return r->command.enabled; }));
  return {records().size(), enabled};
}

std::vector<Command> SearchIndex::commands() const {
  std::vector<Command> out;
  out.reserve(records().size());
  for (const RecordPtr& record : records()) out.push_back(record->command);
  return out;
}

// With duplicate ids, the linear search answers with the first place.
std::optional<std::size_t> SearchIndex::position_of(std::int64_t id) const {
  if (ids_ascending_) {
    const auto it = std::lower_bound(records().begin(), records().end(), id,
                                     [](const RecordPtr& r, std::int64_t wanted) { return r->command.id < wanted; });
    if (it == records().end() || (*it)->command.id != id) return std::nullopt;
    return static_cast<std::size_t>(it - records().begin());
  }
  for (std::size_t i = 0; i < records().size(); ++i) {
    if (records()[i]->command.id == id) return i;
  }
  return std::nullopt;
}

// Unknown ids are ignored. Prepared data stays valid, because usage is handed to each search
// separately.
void SearchIndex::set_usage(std::int64_t id, const CommandUsage& usage) {
  if (const auto at = position_of(id)) usage_[*at] = usage;
}

// The pointer is borrowed and does not keep the record alive.
const CommandRecord* SearchIndex::find(std::int64_t id) const {
  const auto at = position_of(id);
  return at ? records()[*at].get() : nullptr;
}

// The static empty list lets default-constructed and moved-from indexes be read like any other.
const std::vector<RecordPtr>& SearchIndex::records() const {
  static const std::vector<RecordPtr> none;
  return records_ ? *records_ : none;
}

// Never null; the caller's share keeps the list alive even after this index is assigned over.
std::shared_ptr<const std::vector<RecordPtr>> SearchIndex::shared_records() const {
  if (records_) return records_;
  return std::make_shared<const std::vector<RecordPtr>>();
}

std::size_t IndexEntries::size() const { return index_->records().size(); }

// Pairs record and usage by their common place without a range check; at() is the checked way in.
Indexed IndexEntries::entry_at(const SearchIndex& index, std::size_t at) {
  return Indexed(*index.records()[at], index.usage()[at]);
}

Indexed IndexEntries::at(std::size_t at) const {
  if (at >= size()) throw std::out_of_range("index entry out of range");
  return (*this)[at];
}

}  // namespace quorvel_core
