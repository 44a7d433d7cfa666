#pragma once
// The recovery window's model: the checked backups, the chosen one, the confirmation and the
// replacement of the damaged command library. Main thread only; "recovery.apply" runs in the
// background.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/engine.hpp"

namespace quorvel_app::review {

enum class RecoveryField { candidates, selected, confirming, working, error };

class RecoveryModel : public std::enable_shared_from_this<RecoveryModel> {
 public:
  static std::shared_ptr<RecoveryModel> create(std::shared_ptr<const Engine> engine, Background background);

  const std::vector<RecoveryCandidate>& candidates() const { return candidates_; }
  const std::optional<std::string>& selected() const { return selected_; }
  bool confirming() const { return confirming_; }
  bool working() const { return working_; }
  const std::optional<std::string>& error() const { return error_; }
  bool canRestore() const { return selected_.has_value() && !working_; }

  // Lists the backups ("recovery.preview"); keeps a selection that is still listed, else picks
  // the newest.
  void load();
  void select(const std::string& path);
  void setConfirming(bool on);
  // Replaces the library with the selected backup; `completion` gets the restored count.
  void apply(std::function<void(std::int64_t)> completion);

  Signal<RecoveryField> changed;

 private:
  RecoveryModel(std::shared_ptr<const Engine> engine, Background background);
  void setSelected(std::optional<std::string> path);
  void setError(std::optional<std::string> error);
  void setWorking(bool on);

  std::shared_ptr<const Engine> engine_;
  Background background_;
  std::vector<RecoveryCandidate> candidates_;
  std::optional<std::string> selected_;
  bool confirming_ = false;
  bool working_ = false;
  std::optional<std::string> error_;
};

// A backup's size in the file style of the system's byte counts: decimal units, "512 字节",
// "34 KB" (whole), "1.2 MB" (one decimal), "1.25 GB" (two decimals).
std::string fileSizeText(std::int64_t bytes);

}  // namespace quorvel_app::review
