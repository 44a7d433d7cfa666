#pragma once
// The value types of an import review as the engine's review state carries them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app::review {

// One candidate row of a review session. Missing or mistyped keys take the defaults below, so a
// row the engine half-describes still shows (as blocked, skipped).
struct ReviewRow {
  std::int64_t key = 0;
  bool checked = false;
  std::string status = "blocked";
  std::optional<std::string> reason;
  std::string resolution = "skip";
  std::string origin;
  bool edited = false;
  std::optional<nlohmann::json> command;       // always an object when present
  std::optional<nlohmann::json> conflictWith;  // always an object when present

  static ReviewRow fromJson(const nlohmann::json& element);

  std::string alias() const { return commandText("alias"); }
  std::string title() const { return commandText("title"); }
  std::string target() const { return commandText("target"); }
  std::string category() const { return commandText("category"); }
  std::string commandText(std::string_view name) const;

  // Equality that decides whether the window redraws: origin, category, the other command keys
  // and the conflicting command are deliberately left out.
  friend bool operator==(const ReviewRow& a, const ReviewRow& b);
};

// A string under `name` of a JSON object, or "" when absent or not a string.
std::string textOf(const nlohmann::json& object, std::string_view name);

bool sameRows(const std::vector<ReviewRow>& a, const std::vector<ReviewRow>& b);

struct ReviewSummary {
  std::int64_t add = 0;
  std::int64_t overwrite = 0;
  std::int64_t keepBoth = 0;
  std::int64_t skip = 0;

  static ReviewSummary fromJson(const nlohmann::json& summary);
  // "add=1;overwrite=0;keep_both=0;skip=2", the summary line's accessibility value.
  std::string description() const;
  std::int64_t written() const { return add + overwrite + keepBoth; }
  friend bool operator==(const ReviewSummary&, const ReviewSummary&) = default;
};

enum class ReviewFilter { all, ready, conflict, blocked };

inline constexpr ReviewFilter kReviewFilters[] = {ReviewFilter::all, ReviewFilter::ready, ReviewFilter::conflict,
                                                  ReviewFilter::blocked};

std::string_view rawValue(ReviewFilter filter);
std::optional<ReviewFilter> reviewFilterFrom(std::string_view raw);
bool passes(ReviewFilter filter, const ReviewRow& row);

// The rows the list shows: filter first, then the search text (trimmed of blanks and tabs, not of
// line breaks, lowercased) as a substring of alias, title, target or origin.
// Pointers into `rows`; they stay valid until `rows` changes.
std::vector<const ReviewRow*> listedRows(const std::vector<ReviewRow>& rows, ReviewFilter filter,
                                         std::string_view search);
std::int64_t countFor(const std::vector<ReviewRow>& rows, ReviewFilter filter);

}  // namespace quorvel_app::review
