#pragma once
// The in-memory, read-optimised view of the command library: ranked launcher search, the manager's list, the
// categories and the counts. A plain value without locking: any number of readers may search one index at the
// same time; set_usage needs exclusive access.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel_core/command.hpp"

namespace quorvel_core {

namespace detail {
struct PreparedIndex;  // the keystroke path's compact copy of what it reads, parallel to the entries
}  // namespace detail

struct CommandUsage {
  std::int64_t launch_count = 0;
  std::int64_t last_launch_ms = 0;  // milliseconds since the Unix epoch

  friend bool operator==(const CommandUsage&, const CommandUsage&) = default;
};

// Keyed by command id.
using UsageMap = std::map<std::int64_t, CommandUsage>;

// One alias of an entry, prepared for matching.
struct AliasIndex {
  std::string normalized;        // normalize of the alias as stored
  std::string pinyin_full;       // pinyin forms of the alias as stored
  std::string pinyin_initials;
};

// One entry of the index.
struct Indexed {
  Command command;
  std::vector<AliasIndex> aliases;  // in Command::aliases order: the primary alias first
  std::string normalized_title;
  std::string normalized_target;
  std::string title_pinyin_full;    // pinyin forms of the normalised title
  std::string title_pinyin_initials;
  CommandUsage usage;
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

  // Enabled commands matching the query, best first, at most min(limit, 50). Ranked at the current wall-clock
  // time.
  std::vector<SearchHit> search(std::string_view query, std::size_t limit) const;

  // The same ranking at the time `now_ms` (milliseconds since the Unix epoch).
  std::vector<SearchHit> search_at(std::string_view query, std::size_t limit, std::int64_t now_ms) const;

  // Every command, enabled or not, matching the query or whose normalised target contains it; ordered by
  // normalised primary alias (byte order), then id. An empty query keeps all.
  std::vector<Command> filter_commands(std::string_view query) const;

  // Normalised category -> display category (the text of the last command in index order that has it).
  std::map<std::string, std::string> categories() const;

  // (number of commands, number of enabled commands).
  std::pair<std::size_t, std::size_t> command_counts() const;

  // Copies of all commands in index order.
  std::vector<Command> commands() const;

  // Replaces the usage of the first entry whose command has this id; an unknown id changes nothing.
  void set_usage(std::int64_t id, const CommandUsage& usage);

  const std::vector<Indexed>& entries() const { return entries_; }

 private:
  std::vector<Indexed> entries_;
  std::unique_ptr<detail::PreparedIndex> prepared_;  // null only in a moved-from index
};

// The usage part of the ranking at time `now_ms`: 0 for a command never launched, else a count part (at most 30)
// plus a recency part (at most 48).
std::int32_t usage_bonus(const CommandUsage& usage, std::int64_t now_ms);

}  // namespace quorvel_core
