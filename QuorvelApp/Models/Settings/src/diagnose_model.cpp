/*
 * Asks the engine why an item is or is not found, by typed query or dropped path, and offers one
 * remedy for the answer. Both routes go through diagnose(), which replaces the result or the
 * failure and notifies. runAction() then acts on the first suggested action.
 */
#include "quorvel_app/settings/diagnose_model.hpp"

#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::settings {

DiagnoseModel::DiagnoseModel(std::shared_ptr<const Engine> engine, DiagnoseRemedies remedies)
    : engine_(std::move(engine)), remedies_(std::move(remedies)) {}

bool DiagnoseModel::canCheck() const { return !trimSpacesAndTabs(query_).empty(); }

// Only the first action counts. A title requires the data its remedy needs, and runAction() relies
// on that before reading matches.front() or folder.
std::optional<std::string> DiagnoseModel::actionTitle() const {
  if (!result_ || result_->actions.empty()) return std::nullopt;
  const std::string& action = result_->actions.front();
  if (action == "unhide" && !result_->matches.empty()) return std::string(texts::actionUnhide);
  if (action == "add_root" && result_->folder) return std::string(texts::actionAddRoot);
  if (action == "rescan") return std::string(texts::actionRescan);
  return std::nullopt;
}

// Having no result also gives "warning".
std::string_view DiagnoseModel::tone() const { return result_ && result_->verdict == "found" ? "info" : "warning"; }

void DiagnoseModel::check() { diagnose(query_, std::nullopt); }

void DiagnoseModel::diagnose(std::optional<std::string> query, std::optional<std::string> path) {
  failure_.reset();
  auto answer = calls::catalogDiagnose(*engine_, DiagnoseParams{std::move(query), std::move(path)});
  if (answer) {
    result_ = std::move(*answer);
  } else {
    result_.reset();
    failure_ = answer.error().message;
  }
  changed.notify();
}

bool DiagnoseModel::handleDrop(const std::vector<std::string>& paths) {
  // Only the first path is diagnosed. An empty first path still counts as a handled drop, but
  // starts no diagnosis.
  if (paths.empty()) return false;
  if (!paths.front().empty()) diagnose(std::nullopt, paths.front());
  return true;
}

void DiagnoseModel::runAction() {
  if (!actionTitle()) return;
  // The copy keeps action, key and folder valid even if a remedy changes result_ while it runs.
  const Diagnosis shown = *result_;
  const std::string& action = shown.actions.front();
  if (action == "unhide" && remedies_.unhide)
    remedies_.unhide(shown.matches.front().key);
  else if (action == "add_root" && remedies_.addRoot)
    remedies_.addRoot(*shown.folder);
  else if (action == "rescan" && remedies_.rescan)
    remedies_.rescan();
  result_.reset();
  changed.notify();
}

}  // namespace quorvel_app::settings
