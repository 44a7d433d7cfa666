/*
 * Mirrors a review session that the engine owns. Each user action goes out through send() with the
 * session number, and the state in the reply replaces the model's fields in update(), which tells
 * the views what changed; nothing is edited locally first. Filter, search, current row and the
 * confirmation flag live only here. apply() is the one call that runs in a scheduled task, and
 * finishApply() takes its result. After a successful apply, close() has nothing left to send.
 */
#include "quorvel_app/review/review_model.hpp"

#include <algorithm>

#include "quorvel_app/review/review_texts.hpp"
#include "quorvel_app/shell/json_rules.hpp"

namespace quorvel_app::review {
namespace {

// Takes whatever number type the parser chose: a float is cut toward zero, so 2.7 reads as 2. A
// missing or non-numeric value reads as 0.
std::int64_t integerOf(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return 0;
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(it->get<std::uint64_t>());
  return it->get<std::int64_t>();
}

std::vector<ReviewRow> rowsOf(const nlohmann::json& state) {
  const auto it = state.find("rows");
  if (it == state.end() || !it->is_array()) return {};
  // One element that is no object rejects the whole list, so the model never shows part of a
  // malformed reply.
  if (!std::all_of(it->begin(), it->end(), [](const nlohmann::json& e) { return e.is_object(); })) return {};
  std::vector<ReviewRow> rows;
  rows.reserve(it->size());
  for (const auto& element : *it) rows.push_back(ReviewRow::fromJson(element));
  return rows;
}

// Returns true only when the value really changed; callers use that to decide whether to notify.
template <class T>
bool assign(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

// "join_error" has to be present even when there is no error, in which case it is null. A missing
// key means the value is not a join reply.
bool isCloudJoin(const nlohmann::json& value) {
  if (!value.is_object()) return false;
  const auto joined = value.find("joined");
  const auto state = value.find("state");
  const auto error = value.find("join_error");
  return joined != value.end() && joined->is_boolean() && state != value.end() && state->is_object() &&
         error != value.end() && (error->is_null() || error->is_string());
}

// Builds the model from a reply already received, without calling the engine. A reply that is no
// object leaves session 0 and no rows.
std::shared_ptr<ReviewModel> ReviewModel::create(std::shared_ptr<const Engine> engine, std::string_view reply,
                                                 Background background) {
  std::shared_ptr<ReviewModel> model(new ReviewModel(std::move(engine), std::move(background)));
  nlohmann::json state = nlohmann::json::parse(reply, nullptr, false);
  if (!state.is_object()) state = nlohmann::json::object();
  // Read once here because update() does not touch the session, and every later request needs it.
  model->session_ = integerOf(state, "session");
  model->update(state);
  // update() only replaces a selection that has vanished, so the first row has to be chosen here.
  if (!model->rows_.empty()) model->current_ = model->rows_.front().key;
  return model;
}

ReviewModel::ReviewModel(std::shared_ptr<const Engine> engine, Background background)
    : engine_(std::move(engine)), background_(std::move(background)) {}

// Expects a full state, not a patch: a missing key resets its field to the default, such as mode
// "merge", no rows or canApply false.
void ReviewModel::update(const nlohmann::json& state) {
  // Changes are collected first and announced at the end, so a handler never sees new rows beside
  // an old summary.
  std::vector<ReviewField> told;
  if (assign(source_, textOf(state, "source"))) told.push_back(ReviewField::source);
  const auto modeIt = state.find("mode");
  if (assign(mode_, modeIt != state.end() && modeIt->is_string() ? modeIt->get<std::string>() : "merge"))
    told.push_back(ReviewField::mode);
  std::vector<ReviewRow> rows = rowsOf(state);
  // The comparison has to come before the move, which overwrites the old rows.
  const bool rowsDiffer = !sameRows(rows_, rows);
  rows_ = std::move(rows);  // always the new list: other command keys may have changed
  if (rowsDiffer) told.push_back(ReviewField::rows);
  const auto summaryIt = state.find("summary");
  const ReviewSummary summary =
      summaryIt != state.end() && summaryIt->is_object() ? ReviewSummary::fromJson(*summaryIt) : ReviewSummary{};
  if (assign(summary_, summary)) told.push_back(ReviewField::summary);
  const auto canIt = state.find("can_apply");
  if (assign(canApply_, canIt != state.end() && canIt->is_boolean() && canIt->get<bool>()))
    told.push_back(ReviewField::canApply);
  const auto reasonIt = state.find("blocked_reason");
  std::optional<std::string> reason;
  if (reasonIt != state.end() && reasonIt->is_string()) reason = reasonIt->get<std::string>();
  if (assign(blockedReason_, reason)) told.push_back(ReviewField::blockedReason);
  // The current row may have been removed by the operation; the first remaining row takes its
  // place, or none.
  if (current_ && !row(*current_)) {
    current_ = rows_.empty() ? std::nullopt : std::optional<std::int64_t>(rows_.front().key);
    told.push_back(ReviewField::current);
  }
  for (ReviewField field : told) changed.notify(field);
}

// The pointer leads into rows_ and dies when update() replaces the list, so do not keep it across
// a send().
const ReviewRow* ReviewModel::row(std::int64_t key) const {
  const auto it = std::find_if(rows_.begin(), rows_.end(), [key](const ReviewRow& r) { return r.key == key; });
  return it == rows_.end() ? nullptr : &*it;
}

void ReviewModel::setFilter(ReviewFilter filter) {
  if (assign(filter_, filter)) changed.notify(ReviewField::filter);
}

void ReviewModel::setSearch(std::string search) {
  if (assign(search_, std::move(search))) changed.notify(ReviewField::search);
}

void ReviewModel::setCurrent(std::optional<std::int64_t> key) {
  if (assign(current_, key)) changed.notify(ReviewField::current);
}

void ReviewModel::setConfirmApply(bool on) {
  if (assign(confirmApply_, on)) changed.notify(ReviewField::confirmApply);
}

void ReviewModel::setError(std::optional<std::string> error) {
  if (assign(error_, std::move(error))) changed.notify(ReviewField::error);
}

void ReviewModel::setBusy(bool busy) {
  if (assign(busy_, busy)) changed.notify(ReviewField::busy);
}

// On an engine error or a malformed reply the fields keep their last good values and only the
// error changes. An array is accepted as success but carries no state to take over.
void ReviewModel::send(std::string_view operation, const nlohmann::json& params) {
  auto answer = engine_->callRaw(operation, json_rules::dump(params));
  if (!answer) {
    setError(answer.error().message);
    return;
  }
  const nlohmann::json state = nlohmann::json::parse(*answer, nullptr, false);
  if (!state.is_object() && !state.is_array()) {
    setError(std::string(texts::malformedReply));
    return;
  }
  // Merely reading the state is no edit; any other accepted operation marks the session as edited.
  if (operation != "review.state") hasEdits_ = true;
  if (state.is_object()) update(state);
  setError(std::nullopt);
}

void ReviewModel::setChecked(const std::vector<std::int64_t>& keys, bool checked) {
  send("review.set_checked", {{"session", session_}, {"keys", keys}, {"checked", checked}});
}

// Checks all listed rows unless they are all checked already. With one of two rows checked, both
// become checked, and the next call unchecks both.
void ReviewModel::toggleAllListed() {
  std::vector<std::int64_t> keys;
  bool allChecked = true;
  for (const ReviewRow* r : listed()) {
    // Blocked rows are left out of the vote too; otherwise a single unchecked one would keep the
    // toggle from ever unchecking.
    if (r->status == "blocked") continue;
    keys.push_back(r->key);
    allChecked = allChecked && r->checked;
  }
  setChecked(keys, keys.empty() ? false : !allChecked);
}

void ReviewModel::setResolution(const std::vector<std::int64_t>& keys, const std::string& resolution) {
  send("review.set_resolution", {{"session", session_}, {"keys", keys}, {"resolution", resolution}});
}

// Rows that are checked but hidden by the filter or search are left out, so batch actions touch
// only what is listed.
std::vector<std::int64_t> ReviewModel::checkedListedKeys() const {
  std::vector<std::int64_t> keys;
  for (const ReviewRow* r : listed())
    if (r->checked) keys.push_back(r->key);
  return keys;
}

void ReviewModel::setResolutionForChecked(const std::string& resolution) {
  setResolution(checkedListedKeys(), resolution);
}

void ReviewModel::removeChecked() { send("review.remove", {{"session", session_}, {"keys", checkedListedKeys()}}); }

void ReviewModel::edit(const std::string& alias, const std::string& title, const std::string& target,
                       const std::string& category) {
  if (!current_) return;
  const ReviewRow* r = row(*current_);
  if (!r || !r->command) return;
  // Starts from a copy of the whole command so that keys other than the four edited ones go back
  // to the engine unchanged.
  nlohmann::json command = *r->command;
  command["alias"] = alias;
  command["title"] = title;
  command["target"] = target;
  command["category"] = category;
  send("review.edit", {{"session", session_}, {"key", r->key}, {"command", std::move(command)}});
}

void ReviewModel::setMode(const std::string& mode) { send("review.set_mode", {{"session", session_}, {"mode", mode}}); }

void ReviewModel::apply(std::function<void(std::int64_t)> onApplied) {
  // Comes before the guard, so the confirmation closes even when the apply is refused.
  setConfirmApply(false);
  if (!canApply_ || busy_) return;
  setBusy(true);
  setError(std::nullopt);
  // A strong pointer keeps the model alive until the result is delivered, so the callbacks run
  // even if the window has let go of it. This needs a model owned by a shared_ptr, as create()
  // provides.
  auto self = shared_from_this();
  const std::string params = json_rules::dump({{"session", session_}});
  background_.schedule([self, params, onApplied = std::move(onApplied)] {
    auto outcome = self->engine_->callRaw("review.apply", params);
    self->background_.deliver(
        [self, outcome = std::move(outcome), onApplied] { self->finishApply(outcome, onApplied); });
  });
}

void ReviewModel::finishApply(const EngineResult<std::string>& outcome,
                              const std::function<void(std::int64_t)>& onApplied) {
  // Cleared on both outcomes, so the user can try again after a failure.
  setBusy(false);
  if (!outcome) {
    setError(outcome.error().message);
    return;
  }
  nlohmann::json answer = nlohmann::json::parse(*outcome, nullptr, false);
  if (!answer.is_object()) answer = nlohmann::json::object();
  // With 3 inserted and 2 overwritten the callback gets 5. A reply that is no object gives 0 and
  // still counts as applied.
  const std::int64_t written = integerOf(answer, "inserted") + integerOf(answer, "overwritten");
  // Set before the callbacks, so a close() called from one of them sends no request.
  if (assign(applied_, true)) changed.notify(ReviewField::applied);
  const auto cloud = answer.find("cloud");
  if (cloud != answer.end() && isCloudJoin(*cloud) && onCloud) onCloud(*cloud);
  if (onApplied) onApplied(written);
}

// A failed apply leaves applied_ false, so the session is still closed here. The result is dropped
// because the model has no further use for the session.
void ReviewModel::close() {
  if (applied_) return;
  (void)engine_->callRaw("review.close", json_rules::dump({{"session", session_}}));
}

}  // namespace quorvel_app::review
