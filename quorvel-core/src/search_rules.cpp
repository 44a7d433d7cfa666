/*
 * Scores a normalised query against an entry by trying match rules in a fixed order and taking the
 * first that holds. Each alias is scored on its own and the title once; the entry gets the highest
 * of these scores. The compact rules compare copies stripped of separators, so they run only when
 * one side has a separator. Matches are then ordered by a chain of tie-breaks.
 */
#include "search_rules.hpp"

#include <algorithm>
#include <string>

#include "quorvel_core/normalize.hpp"
#include "quorvel_core/utf8.hpp"

namespace quorvel_core {
namespace {

std::string without_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  utf8::for_each(text, [&](char32_t c, std::size_t pos, std::size_t length) {
    if (!is_separator(c)) out.append(text.substr(pos, length));
  });
  return out;
}

bool either_has_separator(std::string_view a, std::string_view b) { return has_separator(a) || has_separator(b); }

}  // namespace

bool is_separator(char32_t c) { return c == '-' || c == '.' || c == '_' || is_white_space(c); }

bool has_separator(std::string_view text) {
  bool found = false;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) { found = found || is_separator(c); });
  return found;
}

bool compact_eq(std::string_view a, std::string_view b) { return without_separators(a) == without_separators(b); }

bool compact_prefix(std::string_view text, std::string_view query) {
  const std::string q = without_separators(query);
  // A query made of separators alone strips to nothing, and an empty prefix would begin every
  // text.
  return !q.empty() && without_separators(text).starts_with(q);
}

bool is_subsequence(std::string_view query, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t pos = 0; pos < query.size();) {
    const std::size_t length = utf8::decode(query, pos).length;
    const std::size_t found = text.find(query.substr(pos, length), from);
    if (found == std::string_view::npos) return false;
    // Searching resumes after the matched character, so "aa" needs two of them in the text.
    from = found + length;
    pos += length;
  }
  return true;
}

std::optional<std::int32_t> match_alias(const AliasIndex& alias, std::string_view q) {
  const std::string_view n = alias.normalized;
  if (n == q) return score::alias_exact;
  // The first rule decides even if a later one scores more: "code-" against "code" returns 800
  // here and never reaches the 900 below.
  if (n.starts_with(q)) return score::alias_prefix;
  // With no separator on either side, stripping changes nothing and the compact rules would repeat
  // the tests above. Alias "vs-code" against "vscode" passes here and scores 900.
  const bool separated = either_has_separator(n, q);
  if (separated && compact_eq(n, q)) return score::alias_compact_equal;
  if (separated && compact_prefix(n, q)) return score::alias_compact_prefix;
  if (n.find(q) != std::string_view::npos) return score::alias_contains;
  if (alias.pinyin_full.starts_with(q) || alias.pinyin_initials.starts_with(q)) {
    return score::alias_pinyin;
  }
  if (is_subsequence(q, n)) return score::alias_subsequence;
  return std::nullopt;
}

std::optional<std::int32_t> match_entry(const Indexed& entry, std::string_view q) {
  // Must come first, since an empty query is a prefix of every text.
  if (q.empty()) return score::empty_query;
  std::optional<std::int32_t> best;
  for (const AliasIndex alias : entry.aliases) {
    if (const auto s = match_alias(alias, q); s && (!best || *s > *best)) best = s;
  }
  const std::string_view title = entry.normalized_title;
  std::optional<std::int32_t> title_score;
  if (title.starts_with(q)) {
    title_score = score::title_prefix;
  } else if (either_has_separator(title, q) && compact_prefix(title, q)) {
    title_score = score::title_compact_prefix;
  } else if (title.find(q) != std::string_view::npos) {
    title_score = score::title_contains;
  } else if (entry.title_pinyin_full.starts_with(q) || entry.title_pinyin_initials.starts_with(q)) {
    title_score = score::title_pinyin;
  } else if (is_subsequence(q, title)) {
    title_score = score::title_subsequence;
  }
  // A title wins only when strictly better: 600 for a title that contains the query replaces 300
  // from an alias subsequence.
  if (title_score && (!best || *title_score > *best)) best = title_score;
  return best;
}

bool ranks_ahead(const RankKey& a, const RankKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.bonus != b.bonus) return a.bonus > b.bonus;
  if (a.primary != b.primary) return a.primary < b.primary;
  return a.id < b.id;
}

}  // namespace quorvel_core
