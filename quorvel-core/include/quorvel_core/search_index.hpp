#pragma once
// The in-memory, read-optimised view of the command library: ranked launcher search, the manager's list, the
// categories and the counts. A plain value without locking: any number of readers may search one index at the
// same time; set_usage needs exclusive access.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_core {

namespace detail {
struct PreparedIndex;  // the keystroke path's compact copy of what it reads, parallel to the entries
struct PreparedSlot;   // holds it once made: on the first search, or carried over from an earlier index
class FilterTexts;     // the manager filter's compact copy of the texts it reads
struct FilterSlot;     // holds it once made, on the first filter
}  // namespace detail

struct CommandUsage {
  std::int64_t launch_count = 0;
  std::int64_t last_launch_ms = 0;  // milliseconds since the Unix epoch

  friend bool operator==(const CommandUsage&, const CommandUsage&) = default;
};

// Keyed by command id.
using UsageMap = std::map<std::int64_t, CommandUsage>;

// One alias of an entry, prepared for matching: views into the texts of its record.
struct AliasIndex {
  std::string_view normalized;   // normalize of the alias as stored
  std::string_view pinyin_full;  // pinyin forms of the alias as stored
  std::string_view pinyin_initials;
};

// An iterator over the places of `Owner`, whose elements `at` makes on demand.
template <class Owner, class Value, Value (*at)(const Owner&, std::size_t)>
class PlaceIterator {
 public:
  using difference_type = std::ptrdiff_t;
  using value_type = Value;
  PlaceIterator(const Owner* owner, std::size_t place) : owner_(owner), place_(place) {}
  Value operator*() const { return at(*owner_, place_); }
  PlaceIterator& operator++() {
    ++place_;
    return *this;
  }
  friend bool operator==(const PlaceIterator&, const PlaceIterator&) = default;

 private:
  const Owner* owner_;
  std::size_t place_;
};

// The texts a record derives from its command, packed into one block: a library holds one record per command,
// so a handful of short texts costs one allocation and a few bytes of lengths instead of a string each.
class DerivedTexts {
 public:
  DerivedTexts() = default;
  explicit DerivedTexts(const std::vector<std::string_view>& texts);

  std::size_t size() const;
  // Empty past the end.
  std::string_view operator[](std::size_t at) const;

 private:
  // The count, the end offset of each text, then the texts one after another; a text equal to the one before it
  // is stored once.
  std::unique_ptr<char[]> block_;
};

// The aliases of a record, each made on demand from its derived texts.
class AliasList {
 public:
  static AliasIndex alias_at(const DerivedTexts& texts, std::size_t at);
  using iterator = PlaceIterator<DerivedTexts, AliasIndex, &AliasList::alias_at>;

  AliasList(const DerivedTexts& texts, std::size_t count) : texts_(&texts), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  AliasIndex operator[](std::size_t at) const { return alias_at(*texts_, at); }
  AliasIndex front() const { return (*this)[0]; }
  AliasIndex back() const { return (*this)[count_ - 1]; }
  iterator begin() const { return {texts_, 0}; }
  iterator end() const { return {texts_, count_}; }

 private:
  const DerivedTexts* texts_;
  std::size_t count_;
};

// One command revision prepared for matching. Built once and never changed, so that every index holding this
// revision (the library's, the unified one, the versions after later changes) shares it.
struct CommandRecord {
  Command command;
  // Per alias its normalised text and pinyin forms, then the normalised title, its pinyin forms and the
  // normalised target.
  DerivedTexts texts;

  AliasList aliases() const;  // in Command::aliases order: the primary alias first
  std::string_view normalized_title() const;
  std::string_view title_pinyin_full() const;  // pinyin forms of the normalised title
  std::string_view title_pinyin_initials() const;
  std::string_view normalized_target() const;
};

using RecordPtr = std::shared_ptr<const CommandRecord>;

// Normalises and converts one command; the costly step every index shares the result of.
RecordPtr make_record(Command command);

// Records for many commands, built in parallel when there are enough of them to be worth it.
std::vector<RecordPtr> make_records(std::vector<Command> commands);

// One entry of an index as readers see it: its record's parts and the entry's usage.
struct Indexed {
  Indexed(const CommandRecord& record, const CommandUsage& usage)
      : command(record.command),
        aliases(record.aliases()),
        normalized_title(record.normalized_title()),
        normalized_target(record.normalized_target()),
        title_pinyin_full(record.title_pinyin_full()),
        title_pinyin_initials(record.title_pinyin_initials()),
        usage(usage) {}

  const Command& command;
  AliasList aliases;
  std::string_view normalized_title;
  std::string_view normalized_target;
  std::string_view title_pinyin_full;
  std::string_view title_pinyin_initials;
  CommandUsage usage;
};

class SearchIndex;

// The entries of an index in index order, each produced on demand from its record.
class IndexEntries {
 public:
  static Indexed entry_at(const SearchIndex& index, std::size_t at);
  using iterator = PlaceIterator<SearchIndex, Indexed, &IndexEntries::entry_at>;

  explicit IndexEntries(const SearchIndex& index) : index_(&index) {}
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  Indexed operator[](std::size_t at) const { return entry_at(*index_, at); }
  Indexed at(std::size_t at) const;  // throws std::out_of_range past the end
  iterator begin() const { return {index_, 0}; }
  iterator end() const { return {index_, size()}; }

 private:
  const SearchIndex* index_;
};

struct SearchHit {
  Command command;
  std::int32_t score = 0;  // the match score, without the usage bonus
};

class SearchIndex {
 public:
  static constexpr std::size_t max_hits = 50;

  SearchIndex();
  ~SearchIndex();
  SearchIndex(const SearchIndex&);
  SearchIndex(SearchIndex&&) noexcept;
  SearchIndex& operator=(const SearchIndex&);
  SearchIndex& operator=(SearchIndex&&) noexcept;

  // One entry per command, in the order given (the store gives them by ascending id). A command without an
  // entry in `usage` has zero usage.
  static SearchIndex new_with_usage(std::vector<Command> commands, const UsageMap& usage);

  // The same from records already built; records are shared, never copied. With a `previous` index, what it
  // prepared for records it shares is taken over, so the cost follows what changed.
  static SearchIndex from_records(std::vector<RecordPtr> records, const UsageMap& usage,
                                  const SearchIndex* previous = nullptr);

  // The records of `commands`, taking those of `previous` for commands it holds unchanged (same id, equal
  // command), so that only new revisions are normalised and converted.
  static std::vector<RecordPtr> records_reusing(std::vector<Command> commands, const SearchIndex& previous);

  // Enabled commands matching the query, best first, at most min(limit, 50). Ranked at the current wall-clock
  // time.
  std::vector<SearchHit> search(std::string_view query, std::size_t limit) const;

  // Makes now what the first search would otherwise make, so that no keystroke waits for it.
  void prepare() const;

  // The same ranking at the time `now_ms` (milliseconds since the Unix epoch).
  std::vector<SearchHit> search_at(std::string_view query, std::size_t limit, std::int64_t now_ms) const;

  // Every command, enabled or not, matching the query or whose normalised target contains it; ordered by
  // normalised primary alias (byte order), then id. An empty query keeps all.
  std::vector<Command> filter_commands(std::string_view query) const;

  // The ids of the commands filter_commands keeps, ascending, without copying any command.
  std::vector<std::int64_t> filter_ids(std::string_view query) const;

  // Normalised category -> display category (the text of the last command in index order that has it).
  std::map<std::string, std::string> categories() const;

  // (number of commands, number of enabled commands).
  std::pair<std::size_t, std::size_t> command_counts() const;

  // Copies of all commands in index order.
  std::vector<Command> commands() const;

  // Replaces the usage of the first entry whose command has this id; an unknown id changes nothing.
  void set_usage(std::int64_t id, const CommandUsage& usage);

  // The record of the first entry whose command has this id, or null.
  const CommandRecord* find(std::int64_t id) const;

  const std::vector<RecordPtr>& records() const;
  // The same list as one shared value (never null): holding it keeps every record alive at the cost of one
  // reference, where a copy of the list takes one per record.
  std::shared_ptr<const std::vector<RecordPtr>> shared_records() const;
  const std::vector<CommandUsage>& usage() const { return usage_; }
  IndexEntries entries() const { return IndexEntries(*this); }

 private:
  std::optional<std::size_t> position_of(std::int64_t id) const;
  // Made on the first call; null only in a moved-from index.
  const detail::FilterTexts* filter_texts() const;
  // Whether `records` are in strictly increasing id order, read mostly from `previous`, itself in that order.
  static bool ascending_against(const std::vector<RecordPtr>& records, const SearchIndex& previous);

  // Shared between copies, so that an index with other usage costs a copy of the usage only.
  std::shared_ptr<const std::vector<RecordPtr>> records_;
  std::vector<CommandUsage> usage_;                 // parallel to the records
  std::shared_ptr<detail::PreparedSlot> prepared_;  // shared by copies; null only in a moved-from index
  std::shared_ptr<detail::FilterSlot> filter_;      // the same
  bool ids_ascending_ = true;                       // the records in strictly increasing id order
};

// The usage part of the ranking at time `now_ms`: 0 for a command never launched, else a count part (at most 30)
// plus a recency part (at most 48).
std::int32_t usage_bonus(const CommandUsage& usage, std::int64_t now_ms);

}  // namespace quorvel_core
