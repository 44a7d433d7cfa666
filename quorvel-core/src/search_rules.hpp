#pragma once
// The matching rules of the command search, written plainly over the index's entries. The keystroke path
// (search_index.cpp) computes the same scores from its compact copy; tests hold the two together.

#include <cstdint>
#include <optional>
#include <string_view>

#include "quorvel_core/search_index.hpp"

namespace quorvel_core {

// Scores of the match tiers. An alias beats a title of the same kind of match; an exact alias beats anything,
// a separator-insensitive equal alias (900) beats a plain prefix (800), and a fuzzy subsequence match (300)
// only just beats the empty query (100).
namespace score {
inline constexpr std::int32_t empty_query = 100;
inline constexpr std::int32_t alias_exact = 1000;
inline constexpr std::int32_t alias_prefix = 800;
inline constexpr std::int32_t alias_compact_equal = 900;
inline constexpr std::int32_t alias_compact_prefix = 750;
inline constexpr std::int32_t alias_contains = 600;
inline constexpr std::int32_t alias_pinyin = 500;
inline constexpr std::int32_t alias_subsequence = 300;
inline constexpr std::int32_t title_prefix = 700;
inline constexpr std::int32_t title_compact_prefix = 650;
inline constexpr std::int32_t title_contains = 600;
inline constexpr std::int32_t title_pinyin = 500;
inline constexpr std::int32_t title_subsequence = 300;
}  // namespace score

// White space, "-", "." and "_".
bool is_separator(char32_t c);
bool has_separator(std::string_view text);

// Equal once every separator is removed from both.
bool compact_eq(std::string_view a, std::string_view b);

// The query has a non-separator character, and its non-separator characters begin those of the text.
bool compact_prefix(std::string_view text, std::string_view query);

// Every character of the query occurs in the text in the same order.
bool is_subsequence(std::string_view query, std::string_view text);

// The score of the first rule that holds, or nothing. `q` is normalised.
std::optional<std::int32_t> match_alias(const AliasIndex& alias, std::string_view q);
std::optional<std::int32_t> match_entry(const Indexed& entry, std::string_view q);

// Ranking order of two matches: higher score, higher bonus, smaller normalised primary alias (bytes), smaller id.
struct RankKey {
  std::int32_t score;
  std::int32_t bonus;
  std::string_view primary;
  std::int64_t id;
};
bool ranks_ahead(const RankKey& a, const RankKey& b);

}  // namespace quorvel_core
