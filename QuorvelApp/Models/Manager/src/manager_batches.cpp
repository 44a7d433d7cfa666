// The operations on many commands at once, the export, and dropped files.
#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

void ManagerModel::runBatch(BatchCall call, std::function<std::string(std::int64_t)> message,
                            std::function<void()> onSuccess) {
  if (selection_.empty() || busy_) return;
  setBusy(true);
  setError(std::nullopt);
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::userInitiated, [weak, engine = services_.engine, main = services_.mainQueue,
                                                         call = std::move(call), message = std::move(message),
                                                         onSuccess = std::move(onSuccess)] {
    auto result = call(*engine);
    main->post([weak, result = std::move(result), message, onSuccess] {
      auto self = weak.lock();
      if (!self) return;
      self->setBusy(false);
      self->reload();
      if (!result) {
        self->setError(result.error().message.empty() ? std::string(texts::badFormat) : result.error().message);
        return;
      }
      if (onSuccess) onSuccess();
      self->toast_->show(message(result->count));
    });
  });
}

void ManagerModel::deleteSelected() {
  setConfirmDelete(false);
  BatchItems items{selectedItems()};
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  runBatch([items](const Engine& engine) { return calls::commandsDeleteMany(engine, items); }, texts::deletedCount,
           [weak] {
             if (auto self = weak.lock()) self->setIsSelecting(false);
           });
}

void ManagerModel::setSelectedEnabled(bool enabled) {
  BatchEnabled params{selectedItems(), enabled};
  runBatch([params](const Engine& engine) { return calls::commandsSetEnabled(engine, params); },
           enabled ? texts::enabledCount : texts::disabledCount);
}

void ManagerModel::setSelectedCategory(const std::string& category) {
  BatchCategory params{selectedItems(), trimSpaces(category)};
  runBatch([params](const Engine& engine) { return calls::commandsSetCategory(engine, params); },
           texts::categorisedCount);
}

void ManagerModel::exportCommands() {
  if (busy_ || !exporter) return;
  setBusy(true);
  setError(std::nullopt);
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  exporter(noOpen, [weak](ExportOutcome outcome) {
    auto self = weak.lock();
    if (!self) return;
    self->setBusy(false);
    if (!outcome) {
      self->setError(outcome.error());
      return;
    }
    self->toast_->show(texts::exportedCount(*outcome));
  });
}

void ManagerModel::handleDrop(const std::vector<std::string>& paths) {
  if (hasUnsavedEdits()) {
    setDropBlocked(true);
    return;
  }
  setDropBlocked(false);
  if (!openReview) return;
  if (auto failure = openReview(paths)) setError(failure->message);
}

}  // namespace quorvel_app::manager
