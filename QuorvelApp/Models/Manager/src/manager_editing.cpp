// Opening, saving, reverting and deleting the command in the editor, and the unsaved-edits guard.
#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/manager/quick_editor_model.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

namespace {

using nlohmann::json;

// The object at "command" of a save reply.
std::optional<json> savedCommand(const std::string& bytes) {
  auto reply = json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object()) return std::nullopt;
  auto command = reply.find("command");
  if (command == reply.end() || !command->is_object()) return std::nullopt;
  return *command;
}

// The command object of a draft's save parameters, without the given keys.
json commandWithout(const std::string& saveParams, std::initializer_list<std::string_view> keys) {
  auto params = json::parse(saveParams, nullptr, /*allow_exceptions=*/false);
  if (!params.is_object() || !params.contains("command")) return json();
  json command = params["command"];
  for (auto key : keys) command.erase(std::string(key));
  return command;
}

std::string messageOr(const EngineError& error, std::string_view fallback) {
  return error.message.empty() ? std::string(fallback) : error.message;
}

}  // namespace

void ManagerModel::editDraft(const std::function<void(CommandDraft&)>& change) {
  if (!draft_) return;
  change(*draft_);
  notify(ManagerProperty::draft);
}

void ManagerModel::setDraftAndBaseline(std::optional<CommandDraft> draft) {
  baseline_ = draft ? draft->saveParams() : std::string();
  draft_ = std::move(draft);
  notify(ManagerProperty::draft);
}

bool ManagerModel::hasUnsavedEdits() const { return draft_ && draft_->saveParams() != baseline_; }

void ManagerModel::select(std::optional<std::int64_t> id) {
  if (id == current_) return;
  if (hasUnsavedEdits()) {
    setPending(PendingSelect{id});
    return;
  }
  openEditor(id);
}

void ManagerModel::openEditor(std::optional<std::int64_t> id) {
  assign(editorError_, std::optional<std::string>(), ManagerProperty::editorError);
  assign(current_, id, ManagerProperty::current);
  if (!id) {
    setDraftAndBaseline(std::nullopt);
    return;
  }
  auto reply = *id != 0 ? services_.engine->callRaw("commands.get", "{\"id\":" + std::to_string(*id) + "}")
                        : services_.engine->callRaw("commands.draft_for_item", "{\"query\":\"\"}");
  if (!reply) {
    setDraftAndBaseline(std::nullopt);
    assign(editorError_, std::optional<std::string>(messageOr(reply.error(), texts::badFormat)),
           ManagerProperty::editorError);
    return;
  }
  auto draft = CommandDraft::fromJson(*reply);
  if (!draft) {
    // A reply that is no command object is a broken reply, not an empty editor.
    setDraftAndBaseline(std::nullopt);
    assign(editorError_, std::optional<std::string>(texts::badFormat), ManagerProperty::editorError);
    return;
  }
  if (*id == 0) draft->alias.clear();
  draft->defaultTerminal = defaultTerminalFrom(*services_.engine);
  setDraftAndBaseline(std::move(draft));
}

void ManagerModel::revertCurrent() {
  auto remembered = current_;
  assign(current_, std::optional<std::int64_t>(), ManagerProperty::current);
  openEditor(remembered);
}

void ManagerModel::save(std::function<void()> then) {
  if (!draft_ || busy_) return;
  setBusy(true);
  assign(editorError_, std::optional<std::string>(), ManagerProperty::editorError);
  auto params = draft_->saveParams();
  auto label = trimSpaces(draft_->alias);
  // The categories can change only when the command's category does.
  const auto* before = draft_->id() != 0 ? storedRowFor(library_, draft_->id(), {}) : nullptr;
  const auto category = trimSpaces(draft_->category);
  const bool categoriesMayChange = before ? before->category != category : !category.empty();
  startOwnWrite();
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(
      WorkPriority::userInitiated,
      [weak, engine = services_.engine, main = services_.mainQueue, params = std::move(params), startedFor = current_,
       label = std::move(label), then = std::move(then), categoriesMayChange]() mutable {
        auto reply = engine->callRaw("commands.save", params);
        std::optional<std::vector<std::string>> categories;
        if (reply && categoriesMayChange)
          if (auto fresh = calls::commandsCategories(*engine)) categories = std::move(fresh->categories);
        main->post([weak, reply = std::move(reply), startedFor, label = std::move(label), then = std::move(then),
                    categories = std::move(categories)]() mutable {
          if (auto self = weak.lock()) self->finishSave(reply, startedFor, label, then, std::move(categories));
        });
      });
}

void ManagerModel::finishSave(const EngineResult<std::string>& reply, std::optional<std::int64_t> startedFor,
                              const std::string& label, const std::function<void()>& then,
                              std::optional<std::vector<std::string>> categories) {
  setBusy(false);
  if (!reply) {
    expectOwnChanges(reply.error().message == texts::bindingNotSaved ? 1 : 0);
    assign(editorError_, std::optional<std::string>(messageOr(reply.error(), texts::notSaved)),
           ManagerProperty::editorError);
    if (reply.error().message != texts::bindingNotSaved) return;
    if (current_ == startedFor)
      adoptStoredAfterBindingFailure();
    else
      reload();
    return;
  }
  expectOwnChanges(1);
  auto stored = savedCommand(*reply);
  auto row = stored ? ManagedCommand::fromRow(*stored) : std::nullopt;
  if (row) {
    const auto listedBefore = listedIds();
    patchRow(*row);
    relist(listedBefore);
  } else {
    reloadInBackground();
  }
  if (categories) applyCategories(std::move(*categories));
  // The user may have opened another command while the save ran; take them back to the saved one only when that
  // would lose nothing.
  if (current_ == startedFor || !hasUnsavedEdits()) {
    auto draft = stored ? CommandDraft::fromValue(*stored) : std::nullopt;
    if (row && draft) {
      assign(editorError_, std::optional<std::string>(), ManagerProperty::editorError);
      assign(current_, std::optional<std::int64_t>(row->id), ManagerProperty::current);
      draft->defaultTerminal = defaultTerminalFrom(*services_.engine);
      setDraftAndBaseline(std::move(draft));
    } else {
      assign(current_, std::optional<std::int64_t>(), ManagerProperty::current);
      openEditor(row ? std::optional<std::int64_t>(row->id) : std::nullopt);
    }
  }
  toast_->show(texts::savedAlias(label));
  if (then) then();
}

// The command itself was stored, only its binding was not: the draft must name the stored command and revision,
// or the next save would be refused as a stale revision (or, for a new command, as a taken alias).
void ManagerModel::adoptStoredAfterBindingFailure() {
  auto message = editorError_;
  reload();  // rare: the stored id and revision are only in the library
  if (!draft_) return;
  if (const auto* stored = storedRowFor(commands_, draft_->id(), draft_->alias)) {
    auto id = stored->id;
    auto revision = stored->revision;
    editDraft([&](CommandDraft& draft) {
      draft.raw["id"] = id;
      draft.raw["revision"] = revision;
    });
    assign(current_, std::optional<std::int64_t>(id), ManagerProperty::current);
  }
  assign(editorError_, message, ManagerProperty::editorError);
}

void ManagerModel::deleteCurrent() {
  setConfirmDeleteCurrent(false);
  if (!draft_ || busy_) return;
  const auto id = draft_->id();
  if (id == 0) return;
  const auto* row = storedRowFor(commands_, id, {});
  if (!row) return;
  setBusy(true);
  startOwnWrite();
  BatchItems items{{IdRevision{row->id, row->revision}}};
  const bool categoriesMayChange = !row->category.empty();
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(
      WorkPriority::userInitiated,
      [weak, id, engine = services_.engine, main = services_.mainQueue, items = std::move(items), categoriesMayChange] {
        auto result = calls::commandsDeleteMany(*engine, items);
        std::optional<std::vector<std::string>> categories;
        if (result && categoriesMayChange)
          if (auto fresh = calls::commandsCategories(*engine)) categories = std::move(fresh->categories);
        main->post([weak, id, result = std::move(result), categories = std::move(categories)]() mutable {
          auto self = weak.lock();
          if (!self) return;
          self->setBusy(false);
          if (!result) {
            self->expectOwnChanges(0);
            self->assign(self->editorError_, std::optional<std::string>(messageOr(result.error(), texts::badFormat)),
                         ManagerProperty::editorError);
            return;
          }
          self->expectOwnChanges(1);
          self->assign(self->current_, std::optional<std::int64_t>(), ManagerProperty::current);
          self->assign(self->editorError_, std::optional<std::string>(), ManagerProperty::editorError);
          self->setDraftAndBaseline(std::nullopt);
          const auto listedBefore = self->listedIds();
          self->removeRows({id});
          self->relist(listedBefore);
          if (categories) self->applyCategories(std::move(*categories));
          self->toast_->show(std::string(texts::deletedOne));
        });
      });
}

// A batch changed `field` ("enabled" or "category") of the open command and raised its revision. A draft without
// edits is loaded again; one with edits keeps them and takes the new revision (and the batch's value, unless the
// user changed that field too) when nothing else of the stored command moved. Otherwise the next save meets the
// stale revision and says so, as for any command changed elsewhere.
void ManagerModel::refreshDraftAfterBatch(std::string_view field) {
  if (!draft_ || !current_ || *current_ == 0) return;
  if (!hasUnsavedEdits()) {
    const auto id = current_;
    openEditor(id);
    return;
  }
  auto reply = services_.engine->callRaw("commands.get", "{\"id\":" + std::to_string(*current_) + "}");
  if (!reply) return;
  auto stored = CommandDraft::fromJson(*reply);
  if (!stored) return;
  const auto storedParams = stored->saveParams();
  if (commandWithout(storedParams, {"revision", field}) != commandWithout(baseline_, {"revision", field})) return;
  const bool userChangedField =
      commandWithout(draft_->saveParams(), {})[std::string(field)] != commandWithout(baseline_, {})[std::string(field)];
  baseline_ = storedParams;
  editDraft([&](CommandDraft& draft) {
    draft.raw["revision"] = stored->raw.value("revision", json(0));
    if (userChangedField) return;
    if (field == "enabled")
      draft.enabled = stored->enabled;
    else
      draft.category = stored->category;
  });
}

void ManagerModel::resolvePending(PendingChoice choice) {
  if (!pending_) return;
  // A save that cannot start now must not swallow the action the user is waiting for.
  if (choice == PendingChoice::save && (busy_ || !draft_)) return;
  auto action = std::move(*pending_);
  setPending(std::nullopt);
  switch (choice) {
    case PendingChoice::save: {
      std::weak_ptr<ManagerModel> weak = shared_from_this();
      save([weak, action] {
        if (auto self = weak.lock()) self->continuePending(action);
      });
      break;
    }
    case PendingChoice::discard: continuePending(action); break;
    case PendingChoice::cancel: break;
  }
}

void ManagerModel::continuePending(const PendingAction& action) {
  if (const auto* close = std::get_if<PendingClose>(&action)) {
    if (close->proceed) close->proceed();
    return;
  }
  assign(current_, std::optional<std::int64_t>(), ManagerProperty::current);
  openEditor(std::get<PendingSelect>(action).id);
}

bool ManagerModel::holdClose(std::function<void()> proceed) {
  if (!hasUnsavedEdits()) return false;
  setPending(PendingClose{std::move(proceed)});
  return true;
}

}  // namespace quorvel_app::manager
