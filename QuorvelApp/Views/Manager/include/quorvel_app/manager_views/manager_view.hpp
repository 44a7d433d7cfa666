#pragma once
// The command manager window's content: toolbar with search and the window's commands, the sidebar (all,
// disabled, categories, the account line), the list column (batch bar, notices, the list) and the editor pane,
// with the toast, the drop target and the dialogs. View state only; data and operations belong to the model.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "quorvel_app/manager/manager_model.hpp"

class QLabel;
class QLayout;
class QLineEdit;
class QListView;
class QAbstractButton;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quorvel_app::kit {
class Confirmation;
class InfoBar;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

class CommandEditorView;
class CommandListModel;
class CommandListView;
class DropOverlay;
class NavEntry;

class ManagerView : public QWidget {
 public:
  // `chooseImportFile` asks the user for one export file (nothing when cancelled).
  ManagerView(std::shared_ptr<manager::ManagerModel> model,
              std::function<std::optional<std::string>()> chooseImportFile, QWidget* parent = nullptr);
  ~ManagerView() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildToolbar();
  QWidget* buildSidebar();
  QWidget* buildListColumn();
  QWidget* buildBatchBar();
  void onModelChanged(manager::ManagerProperty property);
  void refreshToolbar();
  void refreshSidebar();
  void refreshCounts();
  void refreshList();
  void releaseFreedMemory();
  void refreshNotices();
  void refreshBatchBar();
  void refreshEditorPane();
  void refreshAccount();
  void importFile();
  void showPendingPrompt();
  void showDeleteSelection();
  void showCategoryDialog();
  void setDropCount(int count);
  void restoreTabOrder();
  std::optional<bool> clearRebuilt(QLayout* layout);
  QWidget* keyboardHome() const;
  void holdKeyboardForBatch();
  void returnKeyboardAfterBatch();
  void keepKeyboardSoon();
  void keepKeyboard();
  void noteFocus(QWidget* now);

  std::shared_ptr<manager::ManagerModel> model_;
  std::function<std::optional<std::string>()> chooseImportFile_;
  manager::ManagerModel::Token token_ = 0;
  QMetaObject::Connection focusWatch_;
  int dropCount_ = 0;

  QLineEdit* search_ = nullptr;
  QAbstractButton* selectToggle_ = nullptr;
  QAbstractButton* export_ = nullptr;
  QWidget* toolbarLast_ = nullptr;  // where the sidebar's Tab stops follow
  QWidget* batchFirst_ = nullptr;   // what follows them
  QVBoxLayout* navLayout_ = nullptr;
  std::vector<NavEntry*> navEntries_;  // all, disabled, then one per category
  QWidget* navHost_ = nullptr;
  QWidget* accountHost_ = nullptr;
  QVBoxLayout* accountLayout_ = nullptr;
  QWidget* accountLine_ = nullptr;
  QWidget* batchBar_ = nullptr;
  QLabel* selectedCount_ = nullptr;
  std::vector<QAbstractButton*> batchActions_;
  QWidget* dropHolder_ = nullptr;
  QWidget* errorHolder_ = nullptr;
  kit::InfoBar* dropNotice_ = nullptr;
  kit::InfoBar* errorBar_ = nullptr;
  CommandListView* list_ = nullptr;
  CommandListModel* listModel_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QStackedWidget* editorStack_ = nullptr;
  CommandEditorView* editor_ = nullptr;
  QWidget* toastHost_ = nullptr;
  DropOverlay* overlay_ = nullptr;
  kit::Confirmation* pendingPrompt_ = nullptr;
  kit::Confirmation* deletePrompt_ = nullptr;
  // Where the keyboard was: whether it has been in the window, whether it came there from the keyboard, and the
  // batch control it waits to go back to.
  bool keyboardWasHere_ = false;
  bool lastByKeyboard_ = false;
  QPointer<QWidget> actor_;
  bool actorByKeyboard_ = false;
};

}  // namespace quorvel_app::manager_views
