/*
 * Holds the manager's rows and keeps them in step with the engine. The full list lives in
 * library_, byId_ maps ids to positions in it, and commands_ is a list of positions that match the
 * search text; the sidebar entry and the selection narrow that further. Engine calls mostly run on
 * the work queue and post results to the main queue, where generation counters drop outdated
 * answers. After its own writes the model patches library_ and lists again, and reloads when a
 * change came from elsewhere. Whatever reorders or resizes library_ must rebuild byId_ and
 * commands_.
 */
#include "quorvel_app/manager/manager_model.hpp"

#include <algorithm>

#include "quorvel_app/manager/list_reply.hpp"

#include "quorvel_app/manager/manager_texts.hpp"
#include "quorvel_app/shell/typed_calls.hpp"

namespace quorvel_app::manager {

// Starting is a separate step because start() uses shared_from_this, which does not work until a
// shared_ptr owns the object, so not in the constructor.
std::shared_ptr<ManagerModel> ManagerModel::make(EditorServices services) {
  std::shared_ptr<ManagerModel> model(new ManagerModel(std::move(services)));
  model->start();
  return model;
}

// The toast takes its timers from the member, since the parameter has been moved from by then;
// services_ must therefore be declared before toast_.
ManagerModel::ManagerModel(EditorServices services)
    : services_(std::move(services)), toast_(std::make_unique<ToastModel>(*services_.timers)) {}

ManagerModel::~ManagerModel() {
  // The observers hold the model weakly, so removing them on a later main-queue turn is safe from any thread.
  if (observers_.empty() || !services_.notifications) return;
  // Captures its own copies of the center and the tokens, as the model no longer exists when this
  // runs.
  services_.mainQueue->post([center = services_.notifications, tokens = observers_] {
    for (auto token : tokens) center->remove(token);
  });
}

void ManagerModel::start() {
  reloadInBackground();
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  auto& center = *services_.notifications;
  observers_.push_back(center.observe(notification::commandsChanged, [weak](const std::any&) {
    if (auto self = weak.lock()) self->onCommandsChanged();
  }));
  // Each of these can change what the account entry shows, so they share one refresh.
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
  // Reads filter_, so the new text must already be stored.
  requestListing();
}

void ManagerModel::setNav(ManagerNav nav) { assign(nav_, std::move(nav), ManagerProperty::nav); }

void ManagerModel::setIsSelecting(bool on) {
  assign(isSelecting_, on, ManagerProperty::isSelecting);
  // Leaving the selection mode drops the selection, so no later batch can act on rows picked
  // earlier.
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

// Notifies on each call without comparing: a pending close carries a std::function, and two of
// those cannot be compared.
void ManagerModel::setPending(std::optional<PendingAction> pending) {
  pending_ = std::move(pending);
  notify(ManagerProperty::pending);
}

// ---- loading the rows ----

namespace {

// The empty filter asks for every row, and the categories come in the same reply, so one call
// fills both the list and the sidebar.
const nlohmann::json& fullListParams() {
  static const nlohmann::json params{{"filter", ""}, {"with_categories", true}};
  return params;
}

// Pairs of id and position, sorted by id for the binary search in positionOf. Rows with the ids 9,
// 4, 7 give (4,1), (7,2), (9,0).
std::vector<std::pair<std::int64_t, std::uint32_t>> idIndex(const std::vector<ManagedCommand>& rows) {
  std::vector<std::pair<std::int64_t, std::uint32_t>> index;
  index.reserve(rows.size());
  for (std::uint32_t i = 0; i < rows.size(); ++i) index.emplace_back(rows[i].id, i);
  std::sort(index.begin(), index.end());
  return index;
}

}  // namespace

// Works on the reply alone and touches no model state, because reloadInBackground runs it on the
// work queue.
std::expected<ManagerModel::Loaded, std::string> ManagerModel::readLoad(const EngineResult<std::string>& reply) {
  if (!reply) return std::unexpected(reply.error().message);
  auto read = readListReply(*reply);
  if (!read) {
    // An unreadable list may be an error envelope. Its own message is preferred; the bad-format
    // text is used when the envelope holds no error.
    auto failure = Engine::envelopeData(*reply);
    return std::unexpected(failure ? std::string(texts::badFormat) : failure.error().message);
  }
  Loaded loaded;
  loaded.rows = std::move(read->rows);
  loaded.rows.shrink_to_fit();
  loaded.byId = idIndex(loaded.rows);
  loaded.categories = std::move(read->categories).value_or(std::vector<std::string>{});
  return loaded;
}

// Loads on the calling thread, for callers that need the new rows as soon as it returns. Raising
// the counter makes any background load still under way outdated, so it cannot overwrite this
// result.
void ManagerModel::reload() {
  ++loading_;
  auto loaded = readLoad(services_.engine->callJSON("commands.list", fullListParams()));
  if (!loaded) {
    setError(loaded.error());
  } else {
    applyLoad(std::move(*loaded));
  }
  // Set after a failure too: it means that a first attempt has ended, not that rows are there.
  assign(loaded_, true, ManagerProperty::loaded);
}

// Each call takes a new generation and only the newest may apply its result. If loads 5 and 6
// overlap, the answer of 5 is dropped even when it arrives last.
void ManagerModel::reloadInBackground(bool clearsError) {
  const auto generation = ++loading_;
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::userInitiated,
                           [weak, generation, clearsError, engine = services_.engine, main = services_.mainQueue] {
                             // Shared between the two queues so that the rows can be moved into
                             // the model instead of being copied along with the closure.
                             auto loaded = std::make_shared<std::expected<Loaded, std::string>>(
                                 readLoad(engine->callJSON("commands.list", fullListParams())));
                             main->post([weak, generation, clearsError, loaded] {
                               auto self = weak.lock();
                               if (!self || generation != self->loading_) return;
                               if (!*loaded)
                                 self->setError(loaded->error());
                               else
                                 self->applyLoad(std::move(**loaded), clearsError);
                               self->assign(self->loaded_, true, ManagerProperty::loaded);
                             });
                           });
}

// Replaces the rows, their index and the categories together on the main queue. A caller that has
// just shown a failure passes clearsError as false, or the message would vanish once the reload
// succeeds.
void ManagerModel::applyLoad(Loaded loaded, bool clearsError) {
  // The sidebar's entries first, so that the rows' counts go to the entries that stay.
  assign(categories_, std::move(loaded.categories), ManagerProperty::categories);
  if (nav_.kind == ManagerNav::Kind::category &&
      std::find(categories_.begin(), categories_.end(), nav_.name) == categories_.end())
    setNav(ManagerNav::all());
  // Until the engine answers for the search text, the rows listed before stay listed.
  const auto listedBefore = filter_.empty() ? std::vector<std::int64_t>() : listedIds();
  // Emptied before the library is replaced, because the old positions could point past the end of
  // a shorter list.
  commands_ = {};
  library_ = std::move(loaded.rows);
  byId_ = std::move(loaded.byId);
  if (filter_.empty()) {
    std::vector<std::uint32_t> all(library_.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    showPositions(std::move(all));
  } else {
    // The ids from before are looked up in the new index, so rows that have moved are found again
    // and those that are gone drop out.
    applyListing(listedBefore);
    requestListing();
  }
  if (clearsError) setError(std::nullopt);
}

// Lists the rows that match filter_. Outdated requests are stopped twice: on the work queue before
// the engine is asked, and on the main queue before the answer is applied, in case the text
// changed in between.
void ManagerModel::requestListing() {
  const auto generation = ++listing_;
  // A shared copy of the counter, which the work queue can read without touching the model.
  latestListing_->store(generation);
  if (filter_.empty()) {
    // Every held row matches the empty text: nothing to ask.
    std::vector<std::uint32_t> all(library_.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    showPositions(std::move(all));
    return;
  }
  std::weak_ptr<ManagerModel> weak = shared_from_this();
  services_.workQueue->run(WorkPriority::userInitiated, [weak, generation, latest = latestListing_, filter = filter_,
                                                         engine = services_.engine, main = services_.mainQueue] {
    // A text typed over before this request reached the queue needs no answer.
    if (latest->load() != generation) return;
    // The rows are already held, so the ids of the matches are enough.
    auto reply = engine->callJSON("commands.list", nlohmann::json{{"filter", filter}, {"ids_only", true}});
    std::expected<std::vector<std::int64_t>, std::string> ids = std::unexpected(std::string());
    if (!reply) {
      ids = std::unexpected(reply.error().message);
    } else if (auto read = readListReply(*reply)) {
      std::sort(read->ids.begin(), read->ids.end());
      ids = std::move(read->ids);
    } else {
      auto failure = Engine::envelopeData(*reply);
      ids = std::unexpected(failure ? std::string(texts::badFormat) : failure.error().message);
    }
    main->post([weak, generation, ids = std::move(ids)] {
      auto self = weak.lock();
      if (!self || generation != self->listing_) return;
      // A failed search leaves the present listing in place and shows the error.
      if (!ids) {
        self->setError(ids.error());
        return;
      }
      self->applyListing(*ids);
      self->setError(std::nullopt);
    });
  });
}

// `ids` ascending; the rows come in the held order.
void ManagerModel::applyListing(const std::vector<std::int64_t>& ids) {
  // One mark per held row. With the held ids 9, 4, 7 and the answer 4, 9, 12 the marks are 1, 1, 0
  // and the positions 0, 1: the held order wins, and an id that is not held is skipped.
  std::vector<char> listed(library_.size(), 0);
  std::size_t count = 0;
  for (auto id : ids) {
    if (auto at = positionOf(id)) {
      // Counts a repeated id once; the number serves to reserve the space below.
      count += listed[*at] ? 0 : 1;
      listed[*at] = 1;
    }
  }
  std::vector<std::uint32_t> positions;
  positions.reserve(count);
  for (std::uint32_t i = 0; i < listed.size(); ++i)
    if (listed[i]) positions.push_back(i);
  showPositions(std::move(positions));
}

// The list made here refers to library_ by position, so it must be made anew when rows are added,
// removed or reordered. The selection is cut down to the listed rows, so a batch cannot reach a
// command that the search has hidden.
void ManagerModel::showPositions(std::vector<std::uint32_t> positions) {
  commands_ = RowList(&library_, std::move(positions));
  notify(ManagerProperty::commands);
  std::set<std::int64_t> kept;
  for (const auto& command : commands_)
    if (selection_.contains(command.id)) kept.insert(command.id);
  assign(selection_, std::move(kept), ManagerProperty::selection);
}

std::optional<std::uint32_t> ManagerModel::positionOf(std::int64_t id) const {
  // Position 0 makes this the smallest pair for the id, so the search cannot land behind its
  // entry. In (4,1), (7,2), (9,0) the id 7 gives position 2, while 5 also lands on (7,2) and is
  // rejected by the id check.
  auto found = std::lower_bound(byId_.begin(), byId_.end(), std::pair<std::int64_t, std::uint32_t>(id, 0));
  if (found == byId_.end() || found->first != id) return std::nullopt;
  return found->second;
}

void ManagerModel::indexRows() { byId_ = idIndex(library_); }

// ---- patching the rows after the model's own writes ----

void ManagerModel::patchRow(ManagedCommand row) {
  // Replacing a row in place keeps the index valid, as id and position stay the same; a new row
  // goes to the end and needs a new index.
  if (auto at = positionOf(row.id)) {
    library_[*at] = std::move(row);
  } else {
    library_.push_back(std::move(row));
    indexRows();
  }
}

// Shifts the rows behind the removed ones, which leaves commands_ with wrong positions. Callers
// take listedIds() before this and call relist() right after it.
void ManagerModel::removeRows(const std::vector<std::int64_t>& ids) {
  std::set<std::int64_t> gone(ids.begin(), ids.end());
  std::erase_if(library_, [&](const ManagedCommand& row) { return gone.contains(row.id); });
  indexRows();
}

// Ids rather than positions, because ids still name the same rows after a removal.
std::vector<std::int64_t> ManagerModel::listedIds() const {
  std::vector<std::int64_t> ids;
  ids.reserve(commands_.size());
  for (const auto& row : commands_) ids.push_back(row.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Rebuilds the listing after the model's own write. Without a search text requestListing shows all
// rows at once, so the earlier ids are not needed.
void ManagerModel::relist(const std::vector<std::int64_t>& listedBefore) {
  if (filter_.empty()) {
    requestListing();
    return;
  }
  // The rows listed before stay (changed in place) until the engine answers for the text.
  applyListing(listedBefore);
  // Asked again because the write may have changed whether a row matches the text.
  requestListing();
}

// Opens the span in which change notifications are counted; expectOwnChanges must close it on
// success and on failure.
void ManagerModel::startOwnWrite() {
  writing_ = true;
  changesDuringWrite_ = 0;
}

// Takes the number of writes that went through. After three successful parts, three notifications
// are the model's own and a fourth means another change, which calls for a reload. With 0, any
// notification does.
void ManagerModel::expectOwnChanges(int engineCalls) {
  // The engine announces each write before it answers, so the notifications of ours have already arrived.
  const bool others = changesDuringWrite_ > engineCalls;
  // Reset before the reload, so that notifications from here on lead to a reload again.
  writing_ = false;
  changesDuringWrite_ = 0;
  if (others) reloadInBackground();
}

// While the model writes, notifications are only counted: it patches its rows itself, and
// reloading the list for each part of a batch would be wasted work.
void ManagerModel::onCommandsChanged() {
  if (writing_) {
    ++changesDuringWrite_;
    return;
  }
  reloadInBackground();
}

// Applies the sidebar entry on top of the search result and keeps the library's order. Anything
// other than all or disabled is an exact match on the category name.
RowList ManagerModel::visibleCommands() const {
  if (nav_.kind == ManagerNav::Kind::all) return commands_;
  std::vector<std::uint32_t> visible;
  for (auto at : commands_.positions()) {
    const auto& command = library_[at];
    bool shown = nav_.kind == ManagerNav::Kind::disabled ? !command.enabled : command.category == nav_.name;
    if (shown) visible.push_back(at);
  }
  return RowList(&library_, std::move(visible));
}

// Starts from the search result, not from visibleCommands(), so rows selected under another
// sidebar entry still belong to the selection.
RowList ManagerModel::selectedCommands() const {
  std::vector<std::uint32_t> selected;
  for (auto at : commands_.positions())
    if (selection_.contains(library_[at].id)) selected.push_back(at);
  return RowList(&library_, std::move(selected));
}

// Pairs each id with the revision held now, by which the engine can tell that a row has changed
// elsewhere since.
std::vector<IdRevision> ManagerModel::selectedItems() const {
  std::vector<IdRevision> items;
  for (const auto& command : selectedCommands()) items.push_back({command.id, command.revision});
  return items;
}

void ManagerModel::toggle(std::int64_t id) {
  auto selection = selection_;
  // erase returns 0 when the id was not selected, and then it is added.
  if (!selection.erase(id)) selection.insert(id);
  assign(selection_, std::move(selection), ManagerProperty::selection);
}

// Acts on the visible rows and leaves other selected ones alone. With 4 and 7 visible and 4 and 9
// selected, the first call gives 4, 7, 9 and the second leaves 9. With nothing visible the
// selection stays as it is.
void ManagerModel::toggleSelectAll() {
  const auto visible = visibleCommands();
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
    // Settings that cannot be read count as not hidden, and below, an account state that cannot be
    // read gives no entry.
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
