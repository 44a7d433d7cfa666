#pragma once
// The model of one import review window: mirrors the engine's review session, keeps the list's
// filter, search and selection, and turns every user action into one "review." operation whose
// answer (a whole new state) replaces its own. Main thread only; only "review.apply" runs in the
// background.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/review_row.hpp"
#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::review {

enum class ReviewField {
  source,
  mode,
  rows,
  summary,
  canApply,
  blockedReason,
  filter,
  search,
  current,
  error,
  busy,
  confirmApply,
  applied
};

class ReviewModel : public std::enable_shared_from_this<ReviewModel> {
 public:
  // Built from the bytes of a "review.open" (or "review.state") answer; the first row is current.
  static std::shared_ptr<ReviewModel> create(std::shared_ptr<const Engine> engine, std::string_view reply,
                                             Background background);

  std::int64_t session() const { return session_; }
  const std::string& source() const { return source_; }
  const std::string& mode() const { return mode_; }
  const std::vector<ReviewRow>& rows() const { return rows_; }
  const ReviewSummary& summary() const { return summary_; }
  bool canApply() const { return canApply_; }
  const std::optional<std::string>& blockedReason() const { return blockedReason_; }
  ReviewFilter filter() const { return filter_; }
  const std::string& search() const { return search_; }
  std::optional<std::int64_t> current() const { return current_; }
  const std::optional<std::string>& error() const { return error_; }
  bool busy() const { return busy_; }
  bool confirmApply() const { return confirmApply_; }
  bool applied() const { return applied_; }
  // True once the user changed this session (checks, resolutions, removals, edits, mode): closing
  // it for a newer review then asks first.
  bool hasEdits() const { return hasEdits_; }

  void setFilter(ReviewFilter filter);
  void setSearch(std::string search);
  void setCurrent(std::optional<std::int64_t> key);
  void setConfirmApply(bool on);

  std::vector<const ReviewRow*> listed() const { return listedRows(rows_, filter_, search_); }
  std::int64_t count(ReviewFilter filter) const { return countFor(rows_, filter); }
  const ReviewRow* row(std::int64_t key) const;

  void setChecked(const std::vector<std::int64_t>& keys, bool checked);
  void toggleAllListed();
  void setResolution(const std::vector<std::int64_t>& keys, const std::string& resolution);
  void setResolutionForChecked(const std::string& resolution);
  void removeChecked();
  void edit(const std::string& alias, const std::string& title, const std::string& target, const std::string& category);
  void setMode(const std::string& mode);
  // Any operation that answers a review state.
  void send(std::string_view operation, const nlohmann::json& params);

  // Writes the plan in the background; `onApplied` gets inserted + overwritten. The model keeps
  // itself alive until the answer is handled, so the count is reported even when its window has
  // been replaced meanwhile.
  void apply(std::function<void(std::int64_t)> onApplied);
  // Ends the engine's session unless it was applied (then the engine ended it already).
  void close();

  // Receives the "cloud" object of an applied restore from the cloud, once it has the form of a
  // cloud-join answer.
  std::function<void(const nlohmann::json&)> onCloud;

  Signal<ReviewField> changed;

 private:
  ReviewModel(std::shared_ptr<const Engine> engine, Background background);
  void update(const nlohmann::json& state);
  void setError(std::optional<std::string> error);
  void setBusy(bool busy);
  std::vector<std::int64_t> checkedListedKeys() const;
  void finishApply(const EngineResult<std::string>& outcome, const std::function<void(std::int64_t)>& onApplied);

  std::shared_ptr<const Engine> engine_;
  Background background_;
  std::int64_t session_ = 0;
  std::string source_;
  std::string mode_ = "merge";
  std::vector<ReviewRow> rows_;
  ReviewSummary summary_;
  bool canApply_ = false;
  std::optional<std::string> blockedReason_;
  ReviewFilter filter_ = ReviewFilter::all;
  std::string search_;
  std::optional<std::int64_t> current_;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool confirmApply_ = false;
  bool applied_ = false;
  bool hasEdits_ = false;
};

// A cloud-join answer: {"joined": bool, "state": object, "join_error": text or null}.
bool isCloudJoin(const nlohmann::json& value);

}  // namespace quorvel_app::review
