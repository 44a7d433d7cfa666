#pragma once
// The manager's editor pane: the form over the model's open draft with its error and unsaved-edits bars, and the
// action bar (delete with confirmation, discard, save). It keeps only whether a new command's alias is yet to
// take the keyboard.

#include <memory>

#include <QWidget>

#include "quorvel_app/manager/manager_model.hpp"

class QAbstractButton;
class QPushButton;

namespace quorvel_app::kit {
class Confirmation;
class InfoBar;
}  // namespace quorvel_app::kit

namespace quorvel_app::manager_views {

class DraftFields;

class CommandEditorView : public QWidget {
 public:
  explicit CommandEditorView(std::shared_ptr<manager::ManagerModel> model, QWidget* parent = nullptr);
  ~CommandEditorView() override;
  void refresh();
  // Hands the keyboard to the form's first field, ring and all (Return on the list).
  void takeKeyboard();

 private:
  void showDeleteConfirmation();

  std::shared_ptr<manager::ManagerModel> model_;
  manager::ManagerModel::Token token_ = 0;
  kit::InfoBar* error_ = nullptr;
  kit::InfoBar* unsaved_ = nullptr;
  DraftFields* fields_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* discard_ = nullptr;
  QAbstractButton* save_ = nullptr;
  kit::Confirmation* confirm_ = nullptr;
  bool aliasTakesFocus_ = false;
};

}  // namespace quorvel_app::manager_views
