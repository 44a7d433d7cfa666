#pragma once
// The command manager window's state: the listed commands, the sidebar choice, selection mode, the command open in
// the editor with its draft and the fingerprint of its stored form, the unsaved-edits guard, and the operations
// that change the library (save, delete, batches, export, the import review of dropped files). Create with make();
// main thread only. Saves, deletes and batches call the engine on a background queue and apply the answer on the
// main queue; `busy` keeps them from overlapping.
//
// The model holds one copy of the library's rows, loaded on a background queue from the start, so the window shows
// at once and the rows follow; a load that a later one overtakes is dropped. A search asks the engine only which ids
// match (the engine's own matching) on a background queue and shows those of the held rows; an answer for a text that
// has been typed over is dropped. The model's own writes patch the rows they changed; a change made elsewhere reloads
// the rows on a background queue.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvel_app/manager/command_draft.hpp"
#include "quorvel_app/manager/draft_picking.hpp"
#include "quorvel_app/manager/editor_services.hpp"
#include "quorvel_app/manager/managed_command.hpp"
#include "quorvel_app/manager/observable.hpp"
#include "quorvel_app/shell/call_records.hpp"
#include "quorvel_app/shell/engine_error.hpp"
#include "quorvel_app/shell/toast_model.hpp"

namespace quorvel_app::manager {

enum class ManagerProperty {
  commands,
  categories,
  filter,
  nav,
  isSelecting,
  selection,
  current,
  draft,
  editorError,
  pending,
  confirmDeleteCurrent,
  dropBlocked,
  error,
  busy,
  confirmDelete,
  accountEntry,
  accountEntryHidden,
  loaded,
};

// The action held back by the unsaved-edits prompt.
struct PendingSelect {
  std::optional<std::int64_t> id;
};
struct PendingClose {
  std::function<void()> proceed;  // lets the window close; runs on the main thread
};
using PendingAction = std::variant<PendingSelect, PendingClose>;

// The prompt's answers, in the order it offers them.
enum class PendingChoice { save = 0, discard = 1, cancel = 2 };

// The count of exported commands, or the failure's message.
using ExportOutcome = std::expected<std::int64_t, std::string>;

class ManagerModel : public DraftPicking,
                     public Observable<ManagerProperty>,
                     public std::enable_shared_from_this<ManagerModel> {
 public:
  // Starts loading the list in the background, starts observing the command and account notifications and asks for the
  // account line.
  static std::shared_ptr<ManagerModel> make(EditorServices services);
  ~ManagerModel() override;

  // ---- hooks set by the window router ----
  std::function<void()> openAccount;
  bool noOpen = false;
  std::function<std::optional<EngineError>(const std::vector<std::string>& paths)> openReview;
  std::function<std::optional<EngineError>(const std::string& path)> openImport;
  // Exports the library; the completion runs on the main thread.
  std::function<void(bool noOpen, std::function<void(ExportOutcome)> completion)> exporter;

  // ---- state ----
  ToastModel& toast() { return *toast_; }
  // The rows that match `filter`, in the engine's order.
  const RowList& commands() const { return commands_; }
  const std::vector<std::string>& categories() const { return categories_; }
  const std::string& filter() const { return filter_; }
  const ManagerNav& nav() const { return nav_; }
  bool isSelecting() const { return isSelecting_; }
  const std::set<std::int64_t>& selection() const { return selection_; }
  const std::optional<std::int64_t>& current() const { return current_; }
  const std::optional<CommandDraft>& draft() const override { return draft_; }
  const std::string& baseline() const { return baseline_; }
  const std::optional<std::string>& editorError() const { return editorError_; }
  const std::optional<PendingAction>& pending() const { return pending_; }
  bool confirmDeleteCurrent() const { return confirmDeleteCurrent_; }
  bool dropBlocked() const { return dropBlocked_; }
  const std::optional<std::string>& error() const { return error_; }
  bool busy() const { return busy_; }
  bool confirmDelete() const { return confirmDelete_; }
  const std::optional<AccountEntry>& accountEntry() const { return accountEntry_; }
  bool accountEntryHidden() const { return accountEntryHidden_; }
  // Whether the first load has answered, with rows or with an error; until then the list is still loading.
  bool loaded() const { return loaded_; }

  // ---- what the views write ----
  void setFilter(std::string filter);  // a different text reloads at once
  void setNav(ManagerNav nav);
  void setIsSelecting(bool on);  // ending the mode empties the selection
  void setConfirmDelete(bool on);
  void setConfirmDeleteCurrent(bool on);
  void setError(std::optional<std::string> error);
  void setPending(std::optional<PendingAction> pending);
  void setDropBlocked(bool blocked);
  void editDraft(const std::function<void(CommandDraft&)>& change) override;

  // ---- the list ----
  // Loads the rows and the categories with one engine call and waits for it.
  void reload();
  // The same load on a background queue; a load that a later one overtakes is dropped. `clearsError` false keeps
  // the error line of the operation that asked for it.
  void reloadInBackground(bool clearsError = true);
  RowList visibleCommands() const;
  RowList selectedCommands() const;
  std::vector<IdRevision> selectedItems() const;
  void toggle(std::int64_t id);
  void toggleSelectAll();
  void refreshAccountEntry();

  // ---- editing ----
  bool hasUnsavedEdits() const;
  void select(std::optional<std::int64_t> id);  // 0 asks for a new command
  void openEditor(std::optional<std::int64_t> id);
  void revertCurrent();
  void save(std::function<void()> then = {});
  void deleteCurrent();
  void resolvePending(PendingChoice choice);
  // Sets `pending` to a close that runs `proceed`, when the draft has unsaved edits; answers whether it did.
  bool holdClose(std::function<void()> proceed);

  // ---- batches, export, drops ----
  void deleteSelected();
  void setSelectedEnabled(bool enabled);
  void setSelectedCategory(const std::string& category);  // trimmed of spaces; empty removes the category
  void exportCommands();
  void handleDrop(const std::vector<std::string>& paths);

 protected:
  std::weak_ptr<DraftPicking> weakPicking() override { return shared_from_this(); }
  const EditorServices& services() const override { return services_; }

 private:
  explicit ManagerModel(EditorServices services);
  void start();
  void setDraftAndBaseline(std::optional<CommandDraft> draft);
  void setBusy(bool busy) { assign(busy_, busy, ManagerProperty::busy); }
  void continuePending(const PendingAction& action);
  void finishSave(const EngineResult<std::string>& reply, std::optional<std::int64_t> startedFor,
                  const std::string& label, const std::function<void()>& then,
                  std::optional<std::vector<std::string>> categories);
  void refreshDraftAfterBatch(std::string_view field);
  void adoptStoredAfterBindingFailure();
  using BatchCall = std::function<EngineResult<BatchResult>(const Engine&, const std::vector<IdRevision>& part)>;
  // What a batch does to each row it changed, after the engine took it; none for a delete.
  using BatchPatch = std::function<void(ManagedCommand&)>;
  // `field` is the one field the batch sets ("enabled" or "category"), empty for a delete.
  void runBatch(BatchCall call, std::function<std::string(std::int64_t)> message, BatchPatch patch,
                std::string_view field, std::function<void()> onSuccess = {});
  void finishBatch(const std::vector<IdRevision>& changed, const BatchPatch& patch, int engineCalls,
                   std::optional<std::vector<std::string>> categories);
  void applyCategories(std::vector<std::string> categories);

  // ---- the held rows ----
  struct Loaded {
    std::vector<ManagedCommand> rows;
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId;
    std::vector<std::string> categories;
  };
  // Reads a full "commands.list" reply; runs on any thread.
  static std::expected<Loaded, std::string> readLoad(const EngineResult<std::string>& reply);
  void applyLoad(Loaded loaded, bool clearsError = true);
  void requestListing();
  void applyListing(const std::vector<std::int64_t>& ids);
  void showPositions(std::vector<std::uint32_t> positions);
  void indexRows();
  std::optional<std::uint32_t> positionOf(std::int64_t id) const;
  void patchRow(ManagedCommand row);
  void removeRows(const std::vector<std::int64_t>& ids);
  // The ids of the listed rows, ascending.
  std::vector<std::int64_t> listedIds() const;
  // After a patch: the listed rows follow the filter again (at once for no filter, else with one engine call).
  void relist(const std::vector<std::int64_t>& listedBefore);
  // A commands-changed notification: the model's own writes are already patched in.
  void onCommandsChanged();
  void startOwnWrite();
  // The write has answered after `engineCalls` changes of the library; notifications beyond those were others'.
  void expectOwnChanges(int engineCalls);

  EditorServices services_;
  std::unique_ptr<ToastModel> toast_;
  std::vector<ManagedCommand> library_;                       // every row, in the engine's order: the one copy
  std::vector<std::pair<std::int64_t, std::uint32_t>> byId_;  // (id, position in library_), by id
  RowList commands_;
  std::uint64_t listing_ = 0;  // the latest search request; earlier answers are dropped
  std::shared_ptr<std::atomic<std::uint64_t>> latestListing_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t loading_ = 0;   // the latest background load
  bool writing_ = false;        // a save, delete or batch of ours is with the engine
  int changesDuringWrite_ = 0;  // commands-changed notifications that arrived meanwhile
  std::vector<std::string> categories_;
  std::string filter_;
  ManagerNav nav_;
  bool isSelecting_ = false;
  std::set<std::int64_t> selection_;
  std::optional<std::int64_t> current_;
  std::optional<CommandDraft> draft_;
  std::string baseline_;
  std::optional<std::string> editorError_;
  std::optional<PendingAction> pending_;
  bool confirmDeleteCurrent_ = false;
  bool dropBlocked_ = false;
  std::optional<std::string> error_;
  bool busy_ = false;
  bool confirmDelete_ = false;
  std::optional<AccountEntry> accountEntry_;
  bool accountEntryHidden_ = false;
  bool loaded_ = false;
  std::vector<NotificationCenter::Token> observers_;
};

}  // namespace quorvel_app::manager
