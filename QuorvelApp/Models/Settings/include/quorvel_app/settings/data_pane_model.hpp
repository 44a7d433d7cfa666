#pragma once
// The Data pane: export, import of an export file (through the review), the data folder, the
// recovery window and Alfred's habits.

#include <memory>
#include <optional>
#include <string>

#include "quorvel_app/review/background.hpp"
#include "quorvel_app/review/signal.hpp"
#include "quorvel_app/settings/general_pane_model.hpp"
#include "quorvel_app/settings/window_context.hpp"
#include "quorvel_app/shell/call_records.hpp"

namespace quorvel_app::settings {

class DataPaneModel : public std::enable_shared_from_this<DataPaneModel> {
 public:
  static std::shared_ptr<DataPaneModel> create(const WindowContext& context, Toast toast, Background background);

  const std::optional<AlfredDetect>& alfred() const { return alfred_; }
  bool importing() const { return importing_; }
  bool exporting() const { return exporting_; }
  const std::optional<std::string>& failure() const { return failure_; }
  bool canImportAlfred() const { return !importing_ && alfred_ && alfred_->found; }
  std::string alfredStatusText() const;

  void exportCommands();
  void importFile();
  void openDataFolder();
  void openRecovery();
  void detectAlfred();
  void importAlfredHabits();

  Signal<> changed;

 private:
  DataPaneModel(const WindowContext& context, Toast toast, Background background);

  WindowContext context_;
  Toast toast_;
  Background background_;
  std::optional<AlfredDetect> alfred_;
  bool importing_ = false;
  bool exporting_ = false;
  std::optional<std::string> failure_;
};

}  // namespace quorvel_app::settings
