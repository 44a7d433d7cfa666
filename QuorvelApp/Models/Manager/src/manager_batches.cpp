// The operations on many commands at once, the export, and dropped files.
#include <algorithm>

#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

namespace {

// The most pairs the engine takes in one batch; a larger selection goes in parts of this size.
constexpr std::size_t engineBatchLimit = 50'000;

// When the read fails the caller's own list comes back, so a failed refresh leaves the sidebar as
// it was instead of emptying it.
std::vector<std::string> categoriesOr(const Engine& engine, std::vector<std::string> fallback) {
  auto fresh = calls::commandsCategories(engine);
  return fresh ? std::move(fresh->categories) : std::move(fallback);
}

}  // namespace

// Sends the selected rows to the engine on the work queue, part by part, and applies the outcome
// on the main queue. An empty patch means the rows were deleted; otherwise it repeats the engine's
// change on a held row. The field is carried across both queues as a view, so it must refer to
// text that outlives the batch, such as a literal.
void ManagerModel::runBatch(BatchCall call, std::function<std::string(std::int64_t)> message, BatchPatch patch,
                            std::string_view field, std::function<void()> onSuccess) {
  // A delete passes an empty field and therefore counts as a category change, since it may remove
  // the last command of a category.
  const bool changesCategories = field != "enabled";
  if (selection_.empty() || busy_) return;
  auto items = selectedItems();
  setBusy(true);
  setError(std::nullopt);
  // Must come before the first engine call, so that the notifications of this batch are counted
  // instead of starting reloads.
  startOwnWrite();
  if (items.size() > engineBatchLimit) toast_->show(texts::workingOn(static_cast<std::int64_t>(items.size())));
  struct Outcome {
    std::vector<IdRevision> changed;
    int parts = 0;
    std::optional<EngineError> failure;
    std::optional<std::vector<std::string>> categories;
  };
  // The batch does not keep the model alive: if the model goes away, the engine calls still run
  // and the update below is skipped.
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(
      WorkPriority::userInitiated,
      [weak, engine = services_.engine, main = services_.mainQueue, call = std::move(call),
       message = std::move(message), patch = std::move(patch), onSuccess = std::move(onSuccess),
       items = std::move(items), changesCategories, field, categories = categories_] {
        auto outcome = std::make_shared<Outcome>();
        // Each part is all or nothing in the engine; the parts before a failed one stay changed.
        for (std::size_t from = 0; from < items.size(); from += engineBatchLimit) {
          // With 120,000 items the parts hold 50,000, 50,000 and 20,000.
          std::vector<IdRevision> part(
              items.begin() + static_cast<std::ptrdiff_t>(from),
              items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), from + engineBatchLimit)));
          auto result = call(*engine, part);
          if (!result) {
            outcome->failure = result.error();
            break;
          }
          // Counts successful calls, because expectOwnChanges compares this number with the
          // notifications that arrived.
          ++outcome->parts;
          outcome->changed.insert(outcome->changed.end(), part.begin(), part.end());
        }
        // Also read after a failure when an earlier part went through, since that part may already
        // have changed the categories.
        if (changesCategories && outcome->parts > 0) outcome->categories = categoriesOr(*engine, categories);
        main->post([weak, outcome, message, patch, onSuccess, field] {
          auto self = weak.lock();
          if (!self) return;
          self->setBusy(false);
          // Called even when nothing changed, because it also ends the own-write state.
          self->finishBatch(outcome->changed, patch, outcome->parts, outcome->categories);
          // The open draft still carries the old revision, so it is refreshed if its command was
          // in a part that went through.
          if (!field.empty() && self->current_ &&
              std::any_of(outcome->changed.begin(), outcome->changed.end(),
                          [&](const IdRevision& item) { return item.id == *self->current_; }))
            self->refreshDraftAfterBatch(field);
          if (outcome->failure) {
            // A refused part most often means rows changed elsewhere: their revisions must be read again.
            self->reloadInBackground(/*clearsError=*/false);
            auto text = outcome->failure->message.empty() ? std::string(texts::badFormat) : outcome->failure->message;
            if (!outcome->changed.empty())
              text = texts::partlyChanged(text, static_cast<std::int64_t>(outcome->changed.size()));
            self->setError(std::move(text));
            return;
          }
          // Reached when no part failed, so after a failed delete the selection mode stays on.
          if (onSuccess) onSuccess();
          self->toast_->show(message(static_cast<std::int64_t>(outcome->changed.size())));
        });
      });
}

// Brings the held rows in line with the engine without reading the whole list again.
void ManagerModel::finishBatch(const std::vector<IdRevision>& changed, const BatchPatch& patch, int engineCalls,
                               std::optional<std::vector<std::string>> categories) {
  // Comes before the early return: a batch refused at its first part must leave the own-write
  // state too, or later notifications would be counted and never lead to a reload.
  expectOwnChanges(engineCalls);
  if (changed.empty()) return;
  // Taken as ids before the rows change, because removing rows shifts the positions that the
  // current listing is made of.
  const auto listedBefore = listedIds();
  if (patch) {
    for (const auto& item : changed)
      if (auto at = positionOf(item.id)) patch(library_[*at]);
  } else {
    std::vector<std::int64_t> ids;
    for (const auto& item : changed) ids.push_back(item.id);
    removeRows(ids);
  }
  relist(listedBefore);
  if (categories) applyCategories(std::move(*categories));
}

// If the category being shown is gone, for example after its last command moved elsewhere, the
// sidebar falls back to all commands.
void ManagerModel::applyCategories(std::vector<std::string> categories) {
  assign(categories_, std::move(categories), ManagerProperty::categories);
  if (nav_.kind == ManagerNav::Kind::category &&
      std::find(categories_.begin(), categories_.end(), nav_.name) == categories_.end())
    setNav(ManagerNav::all());
}

void ManagerModel::deleteSelected() {
  setConfirmDelete(false);
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  // With no patch and no field given, finishBatch removes the rows from the library.
  runBatch([](const Engine& engine,
              const std::vector<IdRevision>& part) { return calls::commandsDeleteMany(engine, BatchItems{part}); },
           texts::deletedCount, {}, {},
           [weak] {
             if (auto self = weak.lock()) self->setIsSelecting(false);
           });
}

// The patch raises the held revision along with the flag, say from 4 to 5, so that the next write
// of this row does not name a stale one.
void ManagerModel::setSelectedEnabled(bool enabled) {
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  runBatch(
      [enabled](const Engine& engine, const std::vector<IdRevision>& part) {
        return calls::commandsSetEnabled(engine, BatchEnabled{part, enabled});
      },
      enabled ? texts::enabledCount : texts::disabledCount,
      [enabled](ManagedCommand& row) {
        row.enabled = enabled;
        ++row.revision;
      },
      "enabled");
}

void ManagerModel::setSelectedCategory(const std::string& category) {
  // Trimmed once for both uses, so the engine and the held rows get the same text; visibleCommands
  // compares categories exactly.
  auto trimmed = trimSpaces(category);
  runBatch(
      [trimmed](const Engine& engine, const std::vector<IdRevision>& part) {
        return calls::commandsSetCategory(engine, BatchCategory{part, trimmed});
      },
      texts::categorisedCount,
      [trimmed](ManagedCommand& row) {
        row.category = trimmed;
        ++row.revision;
      },
      "category");
}

void ManagerModel::exportCommands() {
  if (busy_ || !exporter) return;
  setBusy(true);
  setError(std::nullopt);
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  // The model stays busy until the exporter reports back, which keeps batches, saves and a second
  // export from starting meanwhile.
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
  // A drop during unsaved edits is refused, not remembered: the paths are not kept, and the flag
  // stays up until a later drop gets past this check.
  if (hasUnsavedEdits()) {
    setDropBlocked(true);
    return;
  }
  setDropBlocked(false);
  if (!openReview) return;
  if (auto failure = openReview(paths)) setError(failure->message);
}

}  // namespace quorvel_app::manager
