/*
 * Holds the draft of one command while it is edited, from loading through changes to saving.
 * Loading calls the engine directly on the caller's thread, while a save travels through workQueue
 * and reports back through mainQueue. Observers learn of each step through notifications for the
 * draft, the error and the saving flag. A draft has to be set before edits or saves have any
 * effect.
 */
#include "quorvel_app/manager/quick_editor_model.hpp"

#include "quorvel_app/manager/managed_command.hpp"
#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

std::string defaultTerminalFrom(const Engine& engine) {
  auto settings = calls::settingsGet(engine);
  // An empty setting would leave a new terminal command without a terminal, which can never be saved.
  if (!settings || settings->terminalApp.empty()) return std::string(appleTerminalBundleId);
  return settings->terminalApp;
}

// save() calls shared_from_this(), which needs an instance that a shared_ptr already owns, so the
// object is handed out in one from the start.
std::shared_ptr<QuickEditorModel> QuickEditorModel::make(EditorServices services) {
  return std::shared_ptr<QuickEditorModel>(new QuickEditorModel(std::move(services)));
}

void QuickEditorModel::setDraft(std::optional<CommandDraft> draft) {
  draft_ = std::move(draft);
  notify(QuickEditorProperty::draft);
}

// Runs the change in place and notifies once after it, however many fields it touched. Without a
// draft the callback is not run.
void QuickEditorModel::editDraft(const std::function<void(CommandDraft&)>& change) {
  if (!draft_) return;
  change(*draft_);
  notify(QuickEditorProperty::draft);
}

// Alias and new-command requests share commands.draft_for_item and differ only in the parameter,
// "key" or "query". A failure sets the error and leaves an earlier draft as it was.
void QuickEditorModel::load(const QuickEditorRequest& request) {
  std::string operation = "commands.draft_for_item";
  nlohmann::json params = nlohmann::json::object();
  switch (request.kind) {
    case QuickEditorRequest::Kind::edit:
      operation = "commands.get";
      params["id"] = request.commandId;
      break;
    case QuickEditorRequest::Kind::alias: params["key"] = request.text; break;
    case QuickEditorRequest::Kind::newCommand: params["query"] = request.text; break;
  }
  // With the default handler dump() throws on invalid UTF-8 in the request text; replace puts
  // U+FFFD there instead.
  auto reply =
      services_.engine->callRaw(operation, params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!reply) {
    assign(error_, std::optional<std::string>(reply.error().message), QuickEditorProperty::error);
    return;
  }
  auto draft = CommandDraft::fromJson(*reply);
  if (!draft) {
    assign(error_, std::optional<std::string>(texts::badFormat), QuickEditorProperty::error);
    return;
  }
  // Set before setDraft, so observers notified there already see the right terminal.
  draft->defaultTerminal = defaultTerminalFrom(*services_.engine);
  setDraft(std::move(draft));
}

// The command itself was stored, only its binding was not: the draft must name the stored command and revision,
// or the next save would be refused as a stale revision (or, for a new command, as a taken alias). The user's
// fields and the message stay.
void QuickEditorModel::adoptStoredAfterBindingFailure() {
  if (!draft_) return;
  const nlohmann::json params{{"filter", trimSpaces(draft_->alias)}};
  auto reply =
      services_.engine->callRaw("commands.list", params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!reply) return;
  auto rows = rowsFromList(nlohmann::json::parse(*reply, nullptr, /*allow_exceptions=*/false));
  const auto* stored = storedRowFor(rows, draft_->id(), draft_->alias);
  if (!stored) return;
  editDraft([&](CommandDraft& draft) {
    draft.raw["id"] = stored->id;
    draft.raw["revision"] = stored->revision;
  });
}

void QuickEditorModel::save(std::function<void(const std::string& alias)> onSaved) {
  if (!draft_ || saving_) return;
  assign(saving_, true, QuickEditorProperty::saving);
  assign(error_, std::optional<std::string>(), QuickEditorProperty::error);
  // Parameters and alias are taken now, so edits made while the save runs are not part of it.
  auto params = draft_->saveParams();
  auto alias = trimSpaces(draft_->alias);
  // A pending save must not keep a closed editor alive. If the model is gone when the reply
  // arrives, onSaved is not called either.
  std::weak_ptr<QuickEditorModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::userInitiated, [weak, engine = services_.engine, main = services_.mainQueue,
                                                         params = std::move(params), alias = std::move(alias),
                                                         onSaved = std::move(onSaved)]() mutable {
    auto reply = engine->callRaw("commands.save", params);
    std::optional<std::string> failure;
    if (!reply) failure = reply.error().message.empty() ? std::string(texts::notSaved) : reply.error().message;
    main->post([weak, failure = std::move(failure), alias = std::move(alias), onSaved = std::move(onSaved)] {
      auto self = weak.lock();
      if (!self) return;
      self->assign(self->saving_, false, QuickEditorProperty::saving);
      if (failure) {
        self->assign(self->error_, failure, QuickEditorProperty::error);
        // The half-stored case is recognised by its message alone, so texts::bindingNotSaved must
        // equal the engine's wording exactly.
        if (*failure == texts::bindingNotSaved) self->adoptStoredAfterBindingFailure();
        return;
      }
      if (onSaved) onSaved(alias);
    });
  });
}

}  // namespace quorvel_app::manager
