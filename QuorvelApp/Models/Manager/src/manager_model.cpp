#include "quorvel_app/manager/manager_model.hpp"

#include "quorvel_app/manager/list_reply.hpp"

#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

std::shared_ptr<ManagerModel> ManagerModel::make(EditorServices services) {
  std::shared_ptr<ManagerModel> model(new ManagerModel(std::move(services)));
  model->start();
  return model;
}

ManagerModel::ManagerModel(EditorServices services)
    : services_(std::move(services)), toast_(std::make_unique<ToastModel>(*services_.timers)) {}

ManagerModel::~ManagerModel() {
  // The observers hold the model weakly, so removing them on a later main-queue turn is safe from any thread.
  if (observers_.empty() || !services_.notifications) return;
  services_.mainQueue->post([center = services_.notifications, tokens = observers_] {
    for (auto token : tokens) center->remove(token);
  });
}

void ManagerModel::start() {
  reload();
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  auto& center = *services_.notifications;
  observers_.push_back(center.observe(notification::commandsChanged, [weak](const std::any&) {
    if (auto self = weak.lock()) self->reload();
  }));
  for (auto name : {notification::accountChanged, notification::syncStatus, notification::settingsChanged}) {
    observers_.push_back(center.observe(name, [weak](const std::any&) {
      if (auto self = weak.lock()) self->refreshAccountEntry();
    }));
  }
  refreshAccountEntry();
}

void ManagerModel::setFilter(std::string filter) {
  if (filter == filter_) return;
  filter_ = std::move(filter);
  notify(ManagerProperty::filter);
  reload();
}

void ManagerModel::setNav(ManagerNav nav) { assign(nav_, std::move(nav), ManagerProperty::nav); }

void ManagerModel::setIsSelecting(bool on) {
  assign(isSelecting_, on, ManagerProperty::isSelecting);
  if (!on) assign(selection_, std::set<std::int64_t>(), ManagerProperty::selection);
}

void ManagerModel::setConfirmDelete(bool on) { assign(confirmDelete_, on, ManagerProperty::confirmDelete); }
void ManagerModel::setConfirmDeleteCurrent(bool on) {
  assign(confirmDeleteCurrent_, on, ManagerProperty::confirmDeleteCurrent);
}
void ManagerModel::setError(std::optional<std::string> error) {
  assign(error_, std::move(error), ManagerProperty::error);
}
void ManagerModel::setDropBlocked(bool blocked) { assign(dropBlocked_, blocked, ManagerProperty::dropBlocked); }

void ManagerModel::setPending(std::optional<PendingAction> pending) {
  pending_ = std::move(pending);
  notify(ManagerProperty::pending);
}

void ManagerModel::reload() {
  // The rows are read straight from the reply's text: with a large library, a document of the whole reply would
  // cost most of every keystroke in the search field.
  auto reply = services_.engine->callJSON("commands.list", nlohmann::json{{"filter", filter_}});
  if (!reply) {
    setError(reply.error().message);
    return;
  }
  auto rows = rowsFromListReply(*reply);
  if (!rows) {
    auto failure = Engine::envelopeData(*reply);
    setError(failure ? std::string(texts::badFormat) : failure.error().message);
    return;
  }
  assign(commands_, std::move(*rows), ManagerProperty::commands);

  auto categories = calls::commandsCategories(*services_.engine);
  if (!categories) {
    setError(categories.error().message);
    return;
  }
  assign(categories_, std::move(categories->categories), ManagerProperty::categories);

  std::set<std::int64_t> kept;
  for (const auto& command : commands_)
    if (selection_.contains(command.id)) kept.insert(command.id);
  assign(selection_, std::move(kept), ManagerProperty::selection);

  if (nav_.kind == ManagerNav::Kind::category &&
      std::find(categories_.begin(), categories_.end(), nav_.name) == categories_.end())
    setNav(ManagerNav::all());
  setError(std::nullopt);
}

std::vector<ManagedCommand> ManagerModel::visibleCommands() const {
  if (nav_.kind == ManagerNav::Kind::all) return commands_;
  std::vector<ManagedCommand> visible;
  for (const auto& command : commands_) {
    bool shown = nav_.kind == ManagerNav::Kind::disabled ? !command.enabled : command.category == nav_.name;
    if (shown) visible.push_back(command);
  }
  return visible;
}

std::vector<ManagedCommand> ManagerModel::selectedCommands() const {
  std::vector<ManagedCommand> selected;
  for (const auto& command : commands_)
    if (selection_.contains(command.id)) selected.push_back(command);
  return selected;
}

std::vector<IdRevision> ManagerModel::selectedItems() const {
  std::vector<IdRevision> items;
  for (const auto& command : selectedCommands()) items.push_back({command.id, command.revision});
  return items;
}

void ManagerModel::toggle(std::int64_t id) {
  auto selection = selection_;
  if (!selection.erase(id)) selection.insert(id);
  assign(selection_, std::move(selection), ManagerProperty::selection);
}

void ManagerModel::toggleSelectAll() {
  auto visible = visibleCommands();
  bool allSelected = std::all_of(visible.begin(), visible.end(),
                                 [&](const ManagedCommand& command) { return selection_.contains(command.id); });
  auto selection = selection_;
  for (const auto& command : visible) {
    if (allSelected)
      selection.erase(command.id);
    else
      selection.insert(command.id);
  }
  assign(selection_, std::move(selection), ManagerProperty::selection);
}

void ManagerModel::refreshAccountEntry() {
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::utility, [weak, engine = services_.engine, main = services_.mainQueue] {
    auto settings = calls::settingsGet(*engine);
    bool hidden = settings && settings->accountEntryHidden.value_or(false);
    std::optional<AccountEntry> entry;
    if (auto state = engine->call<ManagerAccountState>("account.state")) entry = state->entry;
    main->post([weak, hidden, entry = std::move(entry)] {
      auto self = weak.lock();
      if (!self) return;
      self->assign(self->accountEntryHidden_, hidden, ManagerProperty::accountEntryHidden);
      self->assign(self->accountEntry_, entry, ManagerProperty::accountEntry);
    });
  });
}

}  // namespace quorvel_app::manager
