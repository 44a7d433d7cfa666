#pragma once
// "为什么找不到某个应用": asks "catalog.diagnose" about a typed name or a dropped path, shows the
// verdict and offers its one remedy, which the Apps pane carries out through the callbacks.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::settings {

struct DiagnoseRemedies {
  std::function<void(const std::string& key)> unhide;
  std::function<void(const std::string& folder)> addRoot;
  std::function<void()> rescan;
};

class DiagnoseModel {
 public:
  DiagnoseModel(std::shared_ptr<const Engine> engine, DiagnoseRemedies remedies);

  const std::string& query() const { return query_; }
  const std::optional<Diagnosis>& result() const { return result_; }
  const std::optional<std::string>& failure() const { return failure_; }
  // "检查" is enabled once the name holds more than spaces and tabs.
  bool canCheck() const;
  // The remedy button's title, when the first action has one and the data it needs.
  std::optional<std::string> actionTitle() const;
  // "info" for a found application, "warning" for every other verdict.
  std::string_view tone() const;

  void setQuery(std::string query) { query_ = std::move(query); }
  // The name exactly as typed; the engine refuses a blank one with its own sentence.
  void check();
  void diagnose(std::optional<std::string> query, std::optional<std::string> path);
  // Diagnoses the first dropped path; false (refused) when nothing was dropped.
  bool handleDrop(const std::vector<std::string>& paths);
  // Runs the remedy, then clears the result.
  void runAction();

  Signal<> changed;

 private:
  std::shared_ptr<const Engine> engine_;
  DiagnoseRemedies remedies_;
  std::string query_;
  std::optional<Diagnosis> result_;
  std::optional<std::string> failure_;
};

}  // namespace quorvel_app::settings
