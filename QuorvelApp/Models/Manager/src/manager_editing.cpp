// Opening, saving, reverting and deleting the command in the editor, and the unsaved-edits guard.
#include "quorvel_app/manager/manager_model.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/manager/quick_editor_model.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

namespace {

// The number at "command" then "id" of a save reply.
std::optional<std::int64_t> savedId(const std::string& bytes) {
  auto reply = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!reply.is_object()) return std::nullopt;
  auto command = reply.find("command");
  if (command == reply.end() || !command->is_object()) return std::nullopt;
  auto id = command->find("id");
  if (id == command->end() || !id->is_number()) return std::nullopt;
  return id->is_number_float() ? static_cast<std::int64_t>(id->get<double>()) : id->get<std::int64_t>();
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
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(
      WorkPriority::userInitiated,
      [weak, engine = services_.engine, main = services_.mainQueue, params = std::move(params), startedFor = current_,
       label = std::move(label), then = std::move(then)]() mutable {
        auto reply = engine->callRaw("commands.save", params);
        main->post([weak, reply = std::move(reply), startedFor, label = std::move(label), then = std::move(then)] {
          if (auto self = weak.lock()) self->finishSave(reply, startedFor, label, then);
        });
      });
}

void ManagerModel::finishSave(const EngineResult<std::string>& reply, std::optional<std::int64_t> startedFor,
                              const std::string& label, const std::function<void()>& then) {
  setBusy(false);
  if (!reply) {
    assign(editorError_, std::optional<std::string>(messageOr(reply.error(), texts::notSaved)),
           ManagerProperty::editorError);
    if (reply.error().message != texts::bindingNotSaved) return;
    if (current_ == startedFor)
      adoptStoredAfterBindingFailure();
    else
      reload();
    return;
  }
  auto id = savedId(*reply);
  reload();
  // The user may have opened another command while the save ran; take them back to the saved one only when that
  // would lose nothing.
  if (current_ == startedFor || !hasUnsavedEdits()) {
    assign(current_, std::optional<std::int64_t>(), ManagerProperty::current);
    openEditor(id);
  }
  toast_->show(texts::savedAlias(label));
  if (then) then();
}

// The command itself was stored, only its binding was not: the draft must name the stored command and revision,
// or the next save would be refused as a stale revision (or, for a new command, as a taken alias).
void ManagerModel::adoptStoredAfterBindingFailure() {
  auto message = editorError_;
  reload();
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
  auto row = std::find_if(commands_.begin(), commands_.end(), [id](const auto& command) { return command.id == id; });
  if (row == commands_.end()) return;
  setBusy(true);
  BatchItems items{{IdRevision{row->id, row->revision}}};
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::userInitiated, [weak, engine = services_.engine, main = services_.mainQueue,
                                                         items = std::move(items)] {
    auto result = calls::commandsDeleteMany(*engine, items);
    main->post([weak, result = std::move(result)] {
      auto self = weak.lock();
      if (!self) return;
      self->setBusy(false);
      if (!result) {
        self->assign(self->editorError_, std::optional<std::string>(messageOr(result.error(), texts::badFormat)),
                     ManagerProperty::editorError);
        return;
      }
      self->assign(self->current_, std::optional<std::int64_t>(), ManagerProperty::current);
      self->assign(self->editorError_, std::optional<std::string>(), ManagerProperty::editorError);
      self->setDraftAndBaseline(std::nullopt);
      self->reload();
      self->toast_->show(std::string(texts::deletedOne));
    });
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
