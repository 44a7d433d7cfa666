/*
 * Turns the engine's JSON rows into ReviewRow values and selects the ones to list. Reading is
 * lenient: a missing or wrongly typed value becomes a default instead of an error. Rows are then
 * compared by sameRows() to detect changes, and filtered by status and search text in
 * listedRows(). The filter names map to text and back through rawValue(), so both directions share
 * one table.
 */
#include "quorvel_app/review/review_row.hpp"

#include <algorithm>

#include "text_fold.hpp"

namespace quorvel_app::review {
namespace {

std::int64_t integerOf(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return 0;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return 0;
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
  return it->get<std::int64_t>();
}

bool boolOf(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Keeps "absent" apart from an empty string, which lets fromJson() choose its own fallback;
// textOf() merges the two.
std::optional<std::string> optionalText(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<nlohmann::json> optionalObject(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_object()) return std::nullopt;
  return *it;
}

}  // namespace

std::string textOf(const nlohmann::json& object, std::string_view name) {
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

ReviewRow ReviewRow::fromJson(const nlohmann::json& element) {
  ReviewRow row;
  if (!element.is_object()) return row;
  row.key = integerOf(element, "key");
  row.checked = boolOf(element, "checked");
  // The cautious fallback: a row without a status counts as blocked, so toggling the whole list
  // skips it. A missing resolution likewise becomes "skip".
  row.status = optionalText(element, "status").value_or("blocked");
  row.reason = optionalText(element, "reason");
  row.resolution = optionalText(element, "resolution").value_or("skip");
  row.origin = textOf(element, "origin");
  row.edited = boolOf(element, "edited");
  row.command = optionalObject(element, "command");
  row.conflictWith = optionalObject(element, "conflict_with");
  return row;
}

// A row may come without a command, and then each of its texts is empty.
std::string ReviewRow::commandText(std::string_view name) const {
  return command ? textOf(*command, name) : std::string{};
}

// Origin, conflictWith and command keys such as the category are not compared. A change in those
// alone does not count as a row change, though ReviewModel::update still stores the new rows.
bool operator==(const ReviewRow& a, const ReviewRow& b) {
  return a.key == b.key && a.checked == b.checked && a.status == b.status && a.reason == b.reason &&
         a.resolution == b.resolution && a.edited == b.edited && a.alias() == b.alias() && a.title() == b.title() &&
         a.target() == b.target();
}

bool sameRows(const std::vector<ReviewRow>& a, const std::vector<ReviewRow>& b) {
  // The size check has to come first, since this form of std::equal reads as many elements from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

ReviewSummary ReviewSummary::fromJson(const nlohmann::json& summary) {
  return {integerOf(summary, "add"), integerOf(summary, "overwrite"), integerOf(summary, "keep_both"),
          integerOf(summary, "skip")};
}

// Two additions and one kept pair give "add=2;overwrite=0;keep_both=1;skip=0".
std::string ReviewSummary::description() const {
  return "add=" + std::to_string(add) + ";overwrite=" + std::to_string(overwrite) +
         ";keep_both=" + std::to_string(keepBoth) + ";skip=" + std::to_string(skip);
}

std::string_view rawValue(ReviewFilter filter) {
  switch (filter) {
    case ReviewFilter::all: return "all";
    case ReviewFilter::ready: return "ready";
    case ReviewFilter::conflict: return "conflict";
    case ReviewFilter::blocked: return "blocked";
  }
  // Reached only by a value outside the enum, which is treated as no filter.
  return "all";
}

// The match is exact, so "Ready" finds nothing and the caller has to handle the empty result.
std::optional<ReviewFilter> reviewFilterFrom(std::string_view raw) {
  for (ReviewFilter f : kReviewFilters)
    if (rawValue(f) == raw) return f;
  return std::nullopt;
}

// A row whose status is none of the four known words appears only under "all".
bool passes(ReviewFilter filter, const ReviewRow& row) {
  switch (filter) {
    case ReviewFilter::all: return true;
    case ReviewFilter::ready: return row.status == "ready" || row.status == "warning";
    case ReviewFilter::conflict: return row.status == "conflict";
    case ReviewFilter::blocked: return row.status == "blocked";
  }
  return false;
}

// Returns pointers into rows in their original order. They hold only while the caller keeps that
// vector alive and unchanged, so never pass a temporary.
std::vector<const ReviewRow*> listedRows(const std::vector<ReviewRow>& rows, ReviewFilter filter,
                                         std::string_view search) {
  // Folded once before the loop: "  Git " searches for "git". A search of blanks alone becomes
  // empty and filters nothing.
  const std::string query = detail::lowercase(detail::trimBlanks(search));
  std::vector<const ReviewRow*> out;
  for (const ReviewRow& row : rows) {
    if (!passes(filter, row)) continue;
    if (!query.empty()) {
      // One matching field is enough. Each field is folded like the query, which makes the match
      // ignore case.
      const bool found = detail::lowercase(row.alias()).find(query) != std::string::npos ||
                         detail::lowercase(row.title()).find(query) != std::string::npos ||
                         detail::lowercase(row.target()).find(query) != std::string::npos ||
                         detail::lowercase(row.origin).find(query) != std::string::npos;
      if (!found) continue;
    }
    out.push_back(&row);
  }
  return out;
}

// Ignores the search text, so a count can be larger than the list shown under the same filter.
std::int64_t countFor(const std::vector<ReviewRow>& rows, ReviewFilter filter) {
  return std::count_if(rows.begin(), rows.end(), [&](const ReviewRow& r) { return passes(filter, r); });
}

}  // namespace quorvel_app::review
