/*
 * Builds the manager window and keeps it in step with a shared model. Controls pass what the user
 * does to the model; the model reports which property changed, and onModelChanged() picks the
 * refresh functions that read the new state back into the widgets. The build functions have to run
 * before the observer is registered and before the first refresh, because the refreshes use the
 * widgets they make. The sidebar's entries and the account line are thrown away and made anew, so
 * both refreshes also repair the tab order and the keyboard's place; the other parts are updated
 * where they stand.
 */
#include "quorvel_app/manager_views/manager_view.hpp"

#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <string_view>
#include <unordered_map>

#include "command_list.hpp"
#include "command_list_view.hpp"
#include "manager_parts.hpp"
#include "quorvel_app/kit/controls.hpp"
#include "quorvel_app/kit/toast_host.hpp"
#include "quorvel_app/manager_views/command_editor_view.hpp"
#include "quorvel_app/manager_views/manager_view_texts.hpp"
#include "quorvel_app/shell/key_names.hpp"

namespace quorvel_app::manager_views {

namespace {

constexpr int windowMinWidth = 860;
constexpr int windowMinHeight = 520;
// The sidebar and the editor have fixed widths, so the list column takes all the width that is
// gained: in a window of 1200 it gets 1200 - 200 - 400 = 600, less the dividers.
constexpr int sidebarWidth = 200;
constexpr int listMinimumWidth = 380;
constexpr int editorWidth = 400;
constexpr int searchMaximumWidth = 280;

}  // namespace

ManagerView::ManagerView(std::shared_ptr<manager::ManagerModel> model,
                         std::function<std::optional<std::string>()> chooseImportFile, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), chooseImportFile_(std::move(chooseImportFile)) {
  setMinimumSize(windowMinWidth, windowMinHeight);
  setAcceptDrops(true);
  auto* body = new QWidget();
  auto* root = new QVBoxLayout(body);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(buildToolbar());
  root->addWidget(new kit::Divider(Qt::Horizontal));
  auto* columns = new QHBoxLayout();
  columns->setSpacing(0);
  columns->addWidget(buildSidebar());
  columns->addWidget(new kit::Divider(Qt::Vertical));
  columns->addWidget(buildListColumn(), 1);
  columns->addWidget(new kit::Divider(Qt::Vertical));

  editorStack_ = new QStackedWidget(this);
  editorStack_->setFixedWidth(editorWidth);
  auto* placeholder = kit::label(kit::qs(texts::pickCommand), "body", kit::FontWeight::regular, kit::ColorName::text3);
  placeholder->setAlignment(Qt::AlignCenter);
  // The placeholder goes in first and the editor second: refreshEditorPane() picks them by index,
  // 0 and 1.
  editorStack_->addWidget(placeholder);
  editor_ = new CommandEditorView(model_, editorStack_);
  editorStack_->addWidget(editor_);
  columns->addWidget(editorStack_);
  root->addLayout(columns, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  toastHost_ = new kit::ToastHost(model_->toast(), kit::qs(ids::toast), body, this);
  outer->addWidget(toastHost_);
  // Belongs to no layout, so that it can lie over all the columns; setDropCount() and
  // resizeEvent() give it its geometry.
  overlay_ = new DropOverlay(this);

  auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
  connect(find, &QShortcut::activated, this, [this] { search_->setFocus(Qt::ShortcutFocusReason); });
  auto* closeWindow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  connect(closeWindow, &QShortcut::activated, this, [this] { window()->close(); });

  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { noteFocus(now); });
  // Registered once every widget exists, since a report goes straight to the refresh functions.
  // The refreshes below then fill in the state the model already has, for which no report may
  // come.
  token_ = model_->observe([this](manager::ManagerProperty property) { onModelChanged(property); });
  refreshToolbar();
  refreshSidebar();
  refreshList();
  refreshNotices();
  refreshBatchBar();
  refreshEditorPane();
  refreshAccount();
}

// The trim is queued because model_ is released only after this body has run, so a direct call
// would come too early to give back the model's memory. It is queued on the application object,
// since a call queued on this one would be dropped with it.
ManagerView::~ManagerView() {
  // Deleting the children moves the focus, and this is no longer a ManagerView by then.
  disconnect(focusWatch_);
  // The model is shared and may outlive the window; its observer holds a plain this.
  model_->unobserve(token_);
  // The toast host hands the toast model back on its way out, so it goes while the model is still held.
  delete toastHost_;
  // The rows of a large library are many small blocks: once the model has gone with this view, hand the freed
  // pages back, so that closing the window gives its memory back to the system.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { ::malloc_trim(0); }, Qt::QueuedConnection);
}

QWidget* ManagerView::buildToolbar() {
  auto* bar = new QWidget(this);
  auto* layout = new QHBoxLayout(bar);
  const int pad = kit::space("s3");
  layout->setContentsMargins(pad, pad, pad, pad);
  layout->setSpacing(kit::space("s2"));
  search_ = new kit::ToolbarField(kit::qs(texts::searchPrompt), bar);
  search_->setAccessibleDescription(kit::qs(texts::searchPrompt));
  search_->setMaximumWidth(searchMaximumWidth);
  kit::identify(search_, ids::search);
  // textEdited is sent for typing but not for setText(), so a filter that onModelChanged() writes
  // into the field is not sent back to the model.
  connect(search_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_->setFilter(text.toStdString()); });
  layout->addWidget(search_, 1);
  layout->addStretch();

  const int height = kit::size("controlH");
  selectToggle_ = new kit::SecondaryButton(kit::qs(texts::selectMode), height);
  kit::identify(selectToggle_, ids::selectToggle);
  // The click only turns the mode round in the model; the button's text and the batch bar follow
  // from the isSelecting report.
  connect(selectToggle_, &QAbstractButton::clicked, this, [this] { model_->setIsSelecting(!model_->isSelecting()); });
  auto* importButton = new kit::SecondaryButton(kit::qs(texts::importFile), height);
  kit::identify(importButton, ids::importButton);
  connect(importButton, &QAbstractButton::clicked, this, [this] { importFile(); });
  export_ = new kit::SecondaryButton(kit::qs(texts::exportCommands), height);
  kit::identify(export_, ids::exportButton);
  connect(export_, &QAbstractButton::clicked, this, [this] { model_->exportCommands(); });
  auto* create = new kit::PrimaryButton(kit::qs(texts::newCommand));
  kit::identify(create, ids::newButton);
  // A new command is asked for as id 0, through the same call that opens an existing one from the
  // list.
  connect(create, &QAbstractButton::clicked, this, [this] { model_->select(0); });
  for (QWidget* button : std::initializer_list<QWidget*>{selectToggle_, importButton, export_, create})
    layout->addWidget(button);
  // restoreTabOrder() hangs the sidebar behind this button, so a button added to the right of it
  // has to take its place here.
  toolbarLast_ = create;
  return bar;
}

QWidget* ManagerView::buildSidebar() {
  auto* sidebar = new QWidget(this);
  sidebar->setFixedWidth(sidebarWidth);
  auto* layout = new QVBoxLayout(sidebar);
  const int pad = kit::space("s3");
  layout->setContentsMargins(pad, pad, pad, pad);
  layout->setSpacing(kit::space("s1"));
  // The entries and the account line each get a host of their own, so that clearRebuilt() can
  // empty one layout without touching the other. The stretch between them keeps the account at the
  // bottom.
  navHost_ = new QWidget(sidebar);
  navLayout_ = new QVBoxLayout(navHost_);
  navLayout_->setContentsMargins(0, 0, 0, 0);
  navLayout_->setSpacing(kit::space("s1"));
  layout->addWidget(navHost_);
  layout->addStretch();
  accountHost_ = new QWidget(sidebar);
  accountLayout_ = new QVBoxLayout(accountHost_);
  accountLayout_->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(accountHost_);
  return sidebar;
}

QWidget* ManagerView::buildListColumn() {
  auto* column = new QWidget(this);
  column->setMinimumWidth(listMinimumWidth);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildBatchBar());

  const int pad = kit::space("s3");
  // The holder carries the padding around a notice. refreshNotices() hides the holder and not the
  // bar, or the empty padding would stay in the column.
  auto wrap = [&](kit::InfoBar* bar) {
    auto* holder = new QWidget(column);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(pad, pad, pad, pad);
    box->addWidget(bar);
    layout->addWidget(holder);
    return holder;
  };
  dropNotice_ =
      new kit::InfoBar(kit::Tone::warning, kit::qs(texts::dropBlockedTitle), {}, kit::qs(texts::saveNow), [this] {
        // The save may finish after the window has closed. The callback therefore holds neither
        // the view nor a share in the model, and does nothing once the model is gone.
        std::weak_ptr<manager::ManagerModel> weak = model_;
        model_->save([weak] {
          if (auto model = weak.lock()) model->setDropBlocked(false);
        });
      });
  kit::identify(dropNotice_, ids::dropNotice);
  dropHolder_ = wrap(dropNotice_);
  errorBar_ = new kit::InfoBar(kit::Tone::danger, kit::qs(texts::operationFailed));
  kit::identify(errorBar_, ids::errorBar);
  errorHolder_ = wrap(errorBar_);

  listModel_ = new CommandListModel(this);
  list_ = new CommandListView(listModel_, column);
  kit::identify(list_, ids::list);
  list_->setItemDelegate(new CommandRowDelegate(list_));
  // Qt then measures one row and uses its size for all, which spares a large library the
  // measuring; the delegate must keep every row equally high for it.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  // With the bar always there, the rows keep their width when a search makes the list short enough
  // not to scroll.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setMouseTracking(true);
  list_->onOpen = [this](std::int64_t id) { model_->select(id); };
  list_->onToggle = [this](std::int64_t id) { model_->toggle(id); };
  // editor_ is made only after this column. The callback reads the member when it is called, so
  // the order in the constructor does no harm.
  list_->onEnter = [this] { editor_->takeKeyboard(); };
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    auto id = index.data(CommandListModel::IdRole).toLongLong();
    // In selection mode a click marks or unmarks the row; otherwise it opens the command in the
    // editor.
    if (model_->isSelecting())
      model_->toggle(id);
    else
      model_->select(id);
    // A click held by the unsaved-edits prompt leaves the keyboard on the open command.
    list_->follow();
  });
  // The list and the empty text have the same stretch and share one place: refreshList() shows one
  // and hides the other.
  layout->addWidget(list_, 1);
  emptyText_ = kit::label({}, "body", kit::FontWeight::regular, kit::ColorName::text3);
  emptyText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  emptyText_->setWordWrap(true);
  const int empty = kit::space("s6");
  emptyText_->setContentsMargins(empty, empty, empty, empty);
  kit::identify(emptyText_, ids::emptyText);
  layout->addWidget(emptyText_, 1);
  return column;
}

QWidget* ManagerView::buildBatchBar() {
  batchBar_ = new QWidget(this);
  kit::identify(batchBar_, ids::batchBar);
  kit::fill(batchBar_, kit::ColorName::surface2);
  // Two lines: the list column is too narrow for the count and all four actions side by side.
  auto* lines = new QVBoxLayout(batchBar_);
  const int pad = kit::space("s3");
  lines->setContentsMargins(pad, pad, pad, pad);
  lines->setSpacing(kit::space("s2"));
  auto* layout = new QHBoxLayout();
  layout->setSpacing(kit::space("s2"));
  auto* actions = new QHBoxLayout();
  actions->setSpacing(kit::space("s2"));
  lines->addLayout(layout);
  lines->addLayout(actions);
  const int height = kit::size("controlH");
  auto* all = new kit::SecondaryButton(kit::qs(texts::selectAll), height);
  kit::identify(all, ids::selectAll);
  // The chain in restoreTabOrder() ends at this button, so it has to stay the first control of the
  // bar.
  batchFirst_ = all;
  connect(all, &QAbstractButton::clicked, this, [this] { model_->toggleSelectAll(); });
  selectedCount_ = kit::label({}, "body", kit::FontWeight::regular, kit::ColorName::text2);
  layout->addWidget(all);
  layout->addWidget(selectedCount_);
  layout->addStretch();
  auto* enable = new kit::SecondaryButton(kit::qs(texts::enable), height);
  kit::identify(enable, ids::selectEnable);
  connect(enable, &QAbstractButton::clicked, this, [this] { model_->setSelectedEnabled(true); });
  auto* disable = new kit::SecondaryButton(kit::qs(texts::disable), height);
  kit::identify(disable, ids::selectDisable);
  connect(disable, &QAbstractButton::clicked, this, [this] { model_->setSelectedEnabled(false); });
  auto* category = new kit::SecondaryButton(kit::qs(texts::setCategory), height);
  kit::identify(category, ids::selectCategory);
  connect(category, &QAbstractButton::clicked, this, [this] { showCategoryDialog(); });
  auto* remove = new kit::DangerButton(kit::qs(texts::deleteSelected));
  kit::identify(remove, ids::selectDelete);
  // Nothing is deleted yet: the flag comes back as a confirmDelete report, and that opens the
  // question.
  connect(remove, &QAbstractButton::clicked, this, [this] { model_->setConfirmDelete(true); });
  // These four need a selection and are disabled without one; the select-all button is left out,
  // as it is the way to get a selection.
  batchActions_ = {enable, disable, category, remove};
  for (auto* button : batchActions_) actions->addWidget(button);
  actions->addStretch();
  return batchBar_;
}

// The first load's passing buffers (the reply's text and what the engine built it from, megabytes for a large
// library) are freed by the time its rows arrive; hand their pages back instead of keeping them with the process.
void ManagerView::releaseFreedMemory() { ::malloc_trim(0); }

void ManagerView::onModelChanged(manager::ManagerProperty property) {
  using P = manager::ManagerProperty;
  switch (property) {
    case P::commands:
      // Only the numbers are renewed, so the entries and the keyboard on them stay as they are.
      refreshCounts();
      refreshList();
      break;
    case P::loaded:
      // Needed even when no rows came: the empty text waits for loaded(), so an empty library gets
      // it only now.
      refreshList();
      releaseFreedMemory();
      break;
    case P::categories:
    case P::nav:
      // An entry cannot change its title or its selected state after construction, so a new choice
      // means new entries too.
      refreshSidebar();
      refreshList();
      break;
    case P::filter:
      // After typing, the field already holds this text, and setting it again would throw the
      // cursor to the end.
      if (search_->text().toStdString() != model_->filter()) search_->setText(QString::fromStdString(model_->filter()));
      refreshList();
      break;
    case P::isSelecting:
      refreshToolbar();
      refreshBatchBar();
      refreshList();
      // Leaving the mode hides the batch bar, perhaps with the keyboard in it. The check is
      // queued, so it runs when the hiding is done.
      keepKeyboardSoon();
      break;
    case P::selection:
      refreshBatchBar();
      refreshList();
      break;
    case P::current:
      refreshList();
      refreshEditorPane();
      keepKeyboardSoon();
      break;
    case P::busy:
      // Before refreshBatchBar() disables the bar: afterwards the focused button would have lost
      // the keyboard, and holdKeyboardForBatch() could not tell which one had acted.
      if (model_->busy()) holdKeyboardForBatch();
      refreshToolbar();
      refreshBatchBar();
      // After refreshBatchBar() has enabled the bar again, because returnKeyboardAfterBatch()
      // gives up on a disabled control. If it gives up, the queued check below still finds the
      // keyboard a place.
      if (!model_->busy()) returnKeyboardAfterBatch();
      keepKeyboardSoon();
      break;
    case P::dropBlocked:
    case P::error: refreshNotices(); break;
    case P::pending:
      // The report also comes when the flag is taken back, and then there is nothing to ask.
      if (model_->pending()) showPendingPrompt();
      break;
    case P::confirmDelete:
      if (model_->confirmDelete()) showDeleteSelection();
      break;
    case P::accountEntry:
    case P::accountEntryHidden: refreshAccount(); break;
    default: break;
  }
}

void ManagerView::refreshToolbar() {
  selectToggle_->setText(kit::qs(model_->isSelecting() ? texts::doneSelecting : texts::selectMode));
  export_->setEnabled(!model_->busy());
}

void ManagerView::refreshSidebar() {
  // The entry that has the keyboard is rebuilt too: its successor at the same place takes the keyboard over.
  int focused = -1;
  bool byKeyboard = false;
  // Looked up while the old entries are still in place: clearRebuilt() could tell that one had the
  // keyboard, but not which.
  for (std::size_t i = 0; i < navEntries_.size(); ++i) {
    if (navEntries_[i]->hasFocus()) {
      focused = static_cast<int>(i);
      byKeyboard = kit::hasKeyboardFocus(navEntries_[i]);
    }
  }
  // Emptied before the widgets go, so that nothing run by their hiding finds an entry that is on
  // its way out.
  navEntries_.clear();
  clearRebuilt(navLayout_);
  const auto& nav = model_->nav();
  auto add = [&](kit::Symbol symbol, const QString& title, bool selected, const QString& identifier,
                 manager::ManagerNav target) {
    auto* entry = new NavEntry(symbol, title, 0, selected, navHost_);
    kit::identify(entry, identifier);
    connect(entry, &QAbstractButton::clicked, this, [this, target] { model_->setNav(target); });
    // The arrows choose the entry above or below, and the keyboard goes along with the choice.
    entry->onStep = [this, at = navEntries_.size()](int step) {
      const auto next = static_cast<std::ptrdiff_t>(at) + step;
      if (next < 0 || next >= static_cast<std::ptrdiff_t>(navEntries_.size())) return;
      NavEntry* chosen = navEntries_[static_cast<std::size_t>(next)];
      // The keyboard moves before the click. The click may rebuild the sidebar, and
      // refreshSidebar() then finds the keyboard at the new index and hands it to the successor
      // there; moved afterwards, it would go to an entry already discarded.
      kit::moveFocus(chosen, kit::hasKeyboardFocus(navEntries_[at]));
      chosen->click();
    };
    navLayout_->addWidget(entry);
    navEntries_.push_back(entry);
    // A child added to a window already on screen stays hidden until it is shown, and moveFocus()
    // below needs a visible entry.
    entry->show();
  };
  add(kit::Symbol::listBullet, kit::qs(texts::navAll), nav.kind == manager::ManagerNav::Kind::all, kit::qs(ids::navAll),
      manager::ManagerNav::all());
  add(kit::Symbol::pauseCircle, kit::qs(texts::navDisabled), nav.kind == manager::ManagerNav::Kind::disabled,
      kit::qs(ids::navDisabled), manager::ManagerNav::disabled());
  const auto& categories = model_->categories();
  if (!categories.empty()) {
    auto* header =
        kit::label(kit::qs(texts::navCategories), "caption", kit::FontWeight::semibold, kit::ColorName::text3);
    header->setContentsMargins(kit::space("s2"), kit::space("s3"), kit::space("s2"), 0);
    navLayout_->addWidget(header);
  }
  for (std::size_t i = 0; i < categories.size(); ++i) {
    const auto& name = categories[i];
    add(kit::Symbol::folder, QString::fromStdString(name), nav == manager::ManagerNav::category(name),
        kit::qs(ids::navCategoryPrefix) + QString::number(i), manager::ManagerNav::category(name));
  }
  // The entries were made with 0. The counts can be filled in only now, when there is one entry
  // for every category.
  refreshCounts();
  restoreTabOrder();
  // The list may have become shorter: with the keyboard on entry 4 and only four entries left, it
  // goes to index 3. The two fixed entries make sure there is a last one.
  if (focused >= 0) kit::moveFocus(navEntries_[std::min<std::size_t>(focused, navEntries_.size() - 1)], byKeyboard);
}

// The counts change with every search and write; the entries stay and only their numbers are repainted.
void ManagerView::refreshCounts() {
  const auto& commands = model_->commands();
  const auto& categories = model_->categories();
  // The commands can change before the sidebar has been rebuilt for new categories. The indices
  // would not match then, so the counts wait for refreshSidebar(), which calls this again at its
  // end.
  if (navEntries_.size() != categories.size() + 2) return;
  // The keys are views into the model's own strings, which stay put for the length of this
  // function. Looking names up here keeps the work to one pass over the commands, however many
  // categories there are.
  std::unordered_map<std::string_view, std::size_t> slot;
  slot.reserve(categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) slot.emplace(categories[i], i);
  std::vector<int> counts(categories.size(), 0);
  int disabled = 0;
  // With categories A and B and three commands, one enabled in A, one disabled in B and one
  // enabled without a category, the entries read 3, 1, 1, 1. A category that is not in the list
  // adds only to the total and, if disabled, to the second entry.
  for (const auto& command : commands) {
    disabled += command.enabled ? 0 : 1;
    if (command.category.empty()) continue;
    if (auto found = slot.find(command.category); found != slot.end()) ++counts[found->second];
  }
  navEntries_[0]->setCount(static_cast<int>(commands.size()));
  navEntries_[1]->setCount(disabled);
  for (std::size_t i = 0; i < counts.size(); ++i) navEntries_[i + 2]->setCount(counts[i]);
}

void ManagerView::refreshList() {
  auto visible = model_->visibleCommands();
  // Until the first rows arrive the list stays, empty: "no commands yet" would not be true.
  const bool empty = visible.empty() && model_->loaded();
  // Rows first, then the marks on them, then follow(), so that the keyboard's row is sought among
  // the new rows. visible is moved from here, which is why empty was worked out above.
  listModel_->setRows(std::move(visible));
  listModel_->setMarks(model_->isSelecting(), model_->selection(), model_->current());
  list_->follow();
  // keyboardHome() asks whether the list is hidden: while the empty text is shown, the search
  // field is the keyboard's home.
  list_->setVisible(!empty);
  emptyText_->setVisible(empty);
  emptyText_->setText(
      kit::qs(model_->filter().empty() ? KeyNames::shortcutText(texts::emptyLibrary).c_str() : texts::noMatch));
}

void ManagerView::refreshNotices() {
  dropHolder_->setVisible(model_->dropBlocked());
  const auto& error = model_->error();
  errorHolder_->setVisible(error.has_value());
  // Without an error the old message stays in the bar, which is hidden with its holder.
  if (error) {
    errorBar_->setMessage(QString::fromStdString(*error));
    errorBar_->setAccessibleDescription(QString::fromStdString(*error));
  }
}

void ManagerView::refreshBatchBar() {
  batchBar_->setVisible(model_->isSelecting());
  // Disabling the bar covers everything in it while a batch runs. The buttons keep their own state
  // underneath, so when the bar comes back, those without a selection are still disabled.
  batchBar_->setEnabled(!model_->busy());
  selectedCount_->setText(kit::qs(texts::selectedPrefix) + QString::number(model_->selection().size()) +
                          kit::qs(texts::selectedSuffix));
  for (auto* button : batchActions_) button->setEnabled(!model_->selection().empty());
}

void ManagerView::refreshEditorPane() {
  editorStack_->setCurrentIndex(model_->current() ? 1 : 0);
  // Refreshed on either page, so the editor also learns that no command is open any more.
  editor_->refresh();
}

void ManagerView::refreshAccount() {
  const auto focus = clearRebuilt(accountLayout_);
  // The old line is only waiting for deletion; cleared here, it cannot get into restoreTabOrder()
  // when no new line is made.
  accountLine_ = nullptr;
  const auto& entry = model_->accountEntry();
  const bool shown = entry && !model_->accountEntryHidden();
  accountHost_->setVisible(shown);
  if (shown) {
    accountLayout_->addWidget(new kit::Divider(Qt::Horizontal));
    auto* line = new AccountLine(*entry, accountHost_);
    accountLine_ = line;
    connect(line, &QAbstractButton::clicked, this, [this] {
      if (model_->openAccount) model_->openAccount();
    });
    accountLayout_->addWidget(accountLine_);
    accountLine_->show();
  }
  restoreTabOrder();
  // No value means the keyboard was elsewhere and stays there. Otherwise it goes to the new line,
  // or to the list when the line is gone, and keeps the way it was got.
  if (focus) kit::moveFocus(accountLine_ ? static_cast<QWidget*>(accountLine_) : list_, *focus);
}

void ManagerView::importFile() {
  if (!chooseImportFile_) return;
  auto path = chooseImportFile_();
  // A cancelled choice changes nothing; an error already on show stays.
  if (!path) return;
  std::optional<EngineError> failure;
  if (model_->openImport) failure = model_->openImport(*path);
  // Set after every attempt, so a successful import also takes away the message of an earlier
  // failure.
  model_->setError(failure ? std::optional<std::string>(failure->message) : std::nullopt);
}

void ManagerView::setDropCount(int count) {
  dropCount_ = count;
  // Sized before it is shown, so that it covers the window from its first paint.
  overlay_->setGeometry(rect());
  overlay_->setCount(count);
}

void ManagerView::dragEnterEvent(QDragEnterEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  int files = 0;
  // Only local files count: two files dragged together with a web link show 2, and a link alone is
  // not accepted.
  for (const auto& url : event->mimeData()->urls()) files += url.isLocalFile() ? 1 : 0;
  if (files == 0) return;
  setDropCount(std::max(files, 1));
  event->acceptProposedAction();
}

// Moves arrive only after dragEnterEvent() has accepted the drag, so the files need no second
// look.
void ManagerView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ManagerView::dragLeaveEvent(QDragLeaveEvent*) { setDropCount(0); }

void ManagerView::dropEvent(QDropEvent* event) {
  // A drop is not followed by a leave event, so the overlay is taken down here, before the early
  // return below.
  setDropCount(0);
  std::vector<std::string> paths;
  // The same test as in dragEnterEvent(), so the paths handed over match the number the overlay
  // showed.
  for (const auto& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  event->acceptProposedAction();
  model_->handleDrop(paths);
}

void ManagerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  overlay_->setGeometry(rect());
}

}  // namespace quorvel_app::manager_views
