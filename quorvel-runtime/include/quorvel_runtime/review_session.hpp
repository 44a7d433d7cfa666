#pragma once
// One review of commands added in bulk (dropped files, an import file, Alfred habits, a cloud restore): each row
// gets a status against the library and the other rows, the user checks, edits and resolves rows, and only then
// one change set goes to the library service. Pure in-memory logic: no file, no lock.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_core/command.hpp"
#include "quorvel_runtime/review_plan.hpp"

namespace quorvel_runtime::review {

struct ReviewCandidate {
  std::string origin;  // where the row comes from, shown as is
  std::optional<quorvel_core::Command> command;
  std::optional<std::string> error;    // blocks the row until it is edited
  std::optional<std::string> warning;  // marks an importable row for attention
};

enum class ReviewStatus : std::uint8_t { ready = 0, conflict = 1, blocked = 2, warning = 3 };
enum class Resolution : std::uint8_t { add = 0, skip = 1, overwrite = 2, keep_both = 3 };
enum class ReviewMode : std::uint8_t { merge = 0, replace_all = 1 };

struct ReviewRow {
  ReviewCandidate candidate;
  std::optional<quorvel_core::Command> command;
  std::optional<std::string> reason;
  std::optional<quorvel_core::Command> conflict_with;  // only for a clash with the existing library
  std::uint32_t key = 0;                               // position in the opening list; never reused
  bool edited = false;
  bool checked = true;
  ReviewStatus status = ReviewStatus::ready;
  Resolution resolution = Resolution::add;
  std::optional<Resolution> chosen_resolution;  // what the user last chose while the row was a conflict
};

struct ReviewCounts {
  std::size_t all = 0, ready = 0, conflict = 0, blocked = 0, warning = 0, checked = 0;
};

struct ReviewSummary {
  std::size_t add = 0, overwrite = 0, keep_both = 0, skip = 0;
};

class ReviewSession {
 public:
  // Fails (an internal error) only when there are more candidates than row keys can count.
  static std::expected<ReviewSession, std::string> create(std::vector<ReviewCandidate> candidates,
                                                          std::vector<quorvel_core::Command> existing, ReviewMode mode);

  const std::vector<ReviewRow>& rows() const { return rows_; }
  const std::vector<quorvel_core::Command>& existing() const { return existing_; }
  ReviewMode mode() const { return mode_; }
  ReviewCounts counts() const;
  ReviewSummary summary() const;

  void set_checked_many(const std::vector<std::uint32_t>& keys, bool checked);
  std::expected<void, std::string> set_resolution(std::uint32_t key, Resolution resolution);
  std::size_t set_resolution_many(const std::vector<std::uint32_t>& keys, Resolution resolution);
  std::expected<void, std::string> edit(std::uint32_t key, quorvel_core::Command command);
  std::size_t remove(const std::vector<std::uint32_t>& keys);
  void set_mode(ReviewMode mode);
  // The change set (replace_all set in that mode); the session is unchanged.
  std::expected<ReviewPlan, std::string> plan() const;
  void refresh();

 private:
  ReviewSession(std::vector<ReviewRow> rows, std::vector<quorvel_core::Command> existing, ReviewMode mode)
      : rows_(std::move(rows)), existing_(std::move(existing)), mode_(mode) {}
  ReviewRow* find(std::uint32_t key);
  std::expected<void, std::string> apply_resolution(ReviewRow& row, Resolution resolution);

  std::vector<ReviewRow> rows_;
  std::vector<quorvel_core::Command> existing_;
  ReviewMode mode_;
};

}  // namespace quorvel_runtime::review
