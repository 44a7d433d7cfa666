/*
 * Carries out the data pane's actions: exporting and importing commands, opening folders and
 * bringing in Alfred habits. Longer work leaves through callbacks that hold the model weakly, so
 * closing the pane does not prevent completion. Results land in failure_ and the busy flags, and
 * changed tells the view to read them again.
 */
#include "quorvel_app/settings/data_pane_model.hpp"

#include "quorvel_app/review/data_transfer.hpp"
#include "quorvel_app/settings/pane_rules.hpp"
#include "quorvel_app/settings/settings_texts.hpp"
#include "quorvel_app/shell/app_log.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::settings {

std::shared_ptr<DataPaneModel> DataPaneModel::create(const WindowContext& context, Toast toast, Background background) {
  return std::shared_ptr<DataPaneModel>(new DataPaneModel(context, std::move(toast), std::move(background)));
}

DataPaneModel::DataPaneModel(const WindowContext& context, Toast toast, Background background)
    : context_(context), toast_(std::move(toast)), background_(std::move(background)) {}

std::string DataPaneModel::alfredStatusText() const {
  // Empty until detectAlfred() has an answer, and empty again if a later detection fails.
  if (!alfred_) return {};
  if (!alfred_->found) return std::string(texts::alfredMissing);
  return alfredFoundText(alfred_->habits);
}

void DataPaneModel::exportCommands() {
  // A second request is ignored until the callback clears exporting_, so two exports from this
  // model cannot overlap.
  if (exporting_) return;
  exporting_ = true;
  failure_.reset();
  changed.notify();
  std::weak_ptr<DataPaneModel> weak = weak_from_this();
  // The toast belongs to the window, so it still shows when the user has left this pane.
  review::exportCommands(context_.engine, context_.noOpen, context_.desktop, background_,
                         [weak, toast = toast_](const review::ExportOutcome& outcome) {
                           if (outcome && toast) toast(exportedToast(*outcome));
                           auto self = weak.lock();
                           if (!self) return;
                           self->exporting_ = false;
                           if (!outcome) self->failure_ = outcome.error().message;
                           self->changed.notify();
                         });
}

void DataPaneModel::importFile() {
  if (!context_.desktop) return;
  // Without a chosen path the method ends before touching failure_, so an earlier message stays
  // visible.
  const std::optional<std::string> path = review::chooseImportFile(*context_.desktop);
  if (!path) return;
  std::optional<EngineError> error;
  if (context_.openImport) error = context_.openImport(*path);
  // A successful import also clears the message left by a previous failure.
  failure_ = error ? std::optional<std::string>(error->message) : std::nullopt;
  changed.notify();
}

void DataPaneModel::openDataFolder() {
  // With noOpen set, the desktop is never called; the log line and toast stand in for opening the
  // folder.
  if (context_.noOpen) {
    AppLog::shared().info("open data folder skipped (no-open)");
    if (toast_) toast_(std::string(texts::dataFolderOpened));
    return;
  }
  if (!context_.desktop) return;
  // The user asked for the folder: a desktop that cannot open it says so in the pane, as every failure here does.
  std::weak_ptr<DataPaneModel> weak = weak_from_this();
  context_.desktop->openFolder(context_.dataDir, [weak, folder = context_.dataDir](bool opened) {
    auto self = weak.lock();
    if (opened || !self) return;
    self->failure_ = cannotOpenFolderText(folder);
    self->changed.notify();
  });
}

void DataPaneModel::openRecovery() {
  if (context_.openRecovery) context_.openRecovery();
}

void DataPaneModel::detectAlfred() {
  // This call runs directly on the caller's thread, unlike the habit import below, and its answer
  // replaces any earlier one.
  auto answer = calls::alfredDetect(*context_.engine);
  alfred_ = answer ? std::optional<AlfredDetect>(std::move(*answer)) : std::nullopt;
  changed.notify();
}

void DataPaneModel::importAlfredHabits() {
  if (importing_) return;
  importing_ = true;
  failure_.reset();
  changed.notify();
  std::weak_ptr<DataPaneModel> weak = weak_from_this();
  // The task captures the engine, the deliver function and the toast by value, so it can finish
  // after the model is gone. Model fields are touched only inside the delivered callback, once the
  // weak pointer has been locked.
  background_.schedule([engine = context_.engine, deliver = background_.deliver, weak, toast = toast_] {
    auto outcome = calls::alfredImportHabits(*engine);
    deliver([weak, toast, outcome = std::move(outcome)] {
      if (outcome && toast) toast(importedHabitsToast(outcome->imported));
      auto self = weak.lock();
      if (!self) return;
      self->importing_ = false;
      // A reply that cannot be decoded gets the pane's own text; other errors show the engine's
      // message.
      if (!outcome)
        self->failure_ =
            isDecodeFailure(outcome.error()) ? std::string(texts::alfredImportFailed) : outcome.error().message;
      self->changed.notify();
    });
  });
}

}  // namespace quorvel_app::settings
